// The caller's character set: the door's bytes as a UTF-8 terminal gets them,
// the UTF-8 keys as the input rules get them, and the kit between the door
// and the line, which does either only once told the caller is UTF-8.
#include "comm/caller_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_serial_kit.h"

namespace gatewright {
namespace {

std::string ForUtf8(std::string_view cp437) {
  std::string out;
  AppendForUtf8Caller(out, cp437);
  return out;
}

TEST(CallerCharsetTest, GlyphsGoOutAsUtf8AndTheDoorsControlsStay) {
  struct Case {
    const char* name;
    std::string cp437, utf8;
  } cases[] = {
      {"a menu line", "\x1b[19;5f\x1b[1;33;40mV\x1b[0m \xaf VISA\r\n",
       "\x1b[19;5f\x1b[1;33;40mV\x1b[0m \u00bb VISA\r\n"},
      {"line drawing", "\xc9\xcd\xbb\xba\xc8\xbc", "\u2554\u2550\u2557\u2551\u255a\u255d"},
      {"bell, backspace, form feed", "\a\b \b\f", "\a\b \b\f"},
      {"PC glyphs of other controls", std::string("\x01\x10\x1a\x7f\x00", 5),
       "\u263a\u25ba\u2192\u2302 "},
      {"the top bytes", "\x80\xfe\xff", "\u00c7\u25a0\u00a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ForUtf8(c.cp437), c.utf8);
  }
}

TEST(CallerCharsetTest, TheSettingIsReadInAnyCase) {
  struct Case {
    const char* value;  // nullptr: unset
    CharsetSetting want;
  } cases[] = {
      {nullptr, CharsetSetting::kAuto},    {"", CharsetSetting::kAuto},
      {"auto", CharsetSetting::kAuto},     {"cp437", CharsetSetting::kCp437},
      {" CP437 ", CharsetSetting::kCp437}, {"utf-8", CharsetSetting::kUtf8},
      {"UTF8", CharsetSetting::kUtf8},     {"latin1", CharsetSetting::kAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    FakeEnvironment env;
    if (c.value) env.vars["GATEWRIGHT_CHARSET"] = c.value;
    EXPECT_EQ(ReadCharsetSetting(env), c.want);
  }
}

class CharsetKitTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeSerialKit line{clock};
  CharsetKit kit{line};

  void SetUp() override {
    int16_t status = 0;
    kit.ComOpen(0, status, 0, 0, 0, 3, 1);
  }
  // Reads as the input loop does, one ComReadChar a pass while a byte is ready.
  std::vector<int> Passes(int n) {
    std::vector<int> got;
    for (int i = 0; i < n; ++i) got.push_back(kit.ComCharReady() ? kit.ComReadChar() : -1);
    return got;
  }
};

TEST_F(CharsetKitTest, Cp437PassesEverythingAsItIs) {
  kit.ComSend("\xaf\xc4\r\n");
  EXPECT_EQ(line.sent, "\xaf\xc4\r\n");
  line.Type("\xc3\xa9");
  EXPECT_EQ(Passes(3), (std::vector<int>{0xC3, 0xA9, -1}));
}

TEST_F(CharsetKitTest, Utf8TranslatesBothWays) {
  kit.SetCallerCharset(CallerCharset::kUtf8);
  EXPECT_EQ(kit.GetCallerCharset(), CallerCharset::kUtf8);
  kit.ComSend("\xaf VISA\r\n");
  EXPECT_EQ(line.sent, "\u00bb VISA\r\n");
  line.Type("\u00e9a\U0001F600b");
  EXPECT_EQ(Passes(4), (std::vector<int>{0x82, 'a', 0, 'b'}));
}

TEST_F(CharsetKitTest, ASequenceSplitAcrossArrivalsIsOneKey) {
  kit.SetCallerCharset(CallerCharset::kUtf8);
  line.Type("\xe2");
  line.Idle(100);
  line.Type("\x94");
  line.Idle(100);
  line.Type(
      "\x80"
      "a");
  std::vector<int> got = Passes(1);  // the lead byte alone is no key yet
  clock.Advance(100);
  for (int v : Passes(1)) got.push_back(v);
  clock.Advance(100);
  for (int v : Passes(2)) got.push_back(v);
  EXPECT_EQ(got, (std::vector<int>{0, 0, 0xC4, 'a'}));
}

TEST_F(CharsetKitTest, APurgeForgetsAHalfSequence) {
  kit.SetCallerCharset(CallerCharset::kUtf8);
  line.Type("\xc3");
  EXPECT_EQ(Passes(1), (std::vector<int>{0}));
  kit.ComPurge();
  line.Type("\xa9x");
  EXPECT_EQ(Passes(2), (std::vector<int>{0, 'x'}));
}

}  // namespace
}  // namespace gatewright
