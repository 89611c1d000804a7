#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_clock.h"

namespace gatewright {
namespace {

// Every key the decoder gives for `bytes` fed at once, as names, after the
// ESC deadline has passed.
std::vector<std::string> Decode(std::string_view bytes, bool utf8 = false) {
  KeyDecoder d;
  d.SetUtf8(utf8);
  d.Feed(bytes, 0);
  std::vector<std::string> out;
  for (std::string k; !(k = d.Next(KeyDecoder::kEscapeDeadlineMs)).empty();)
    out.push_back(KeyName(k));
  return out;
}

using Names = std::vector<std::string>;

struct Case {
  const char* name;
  std::string bytes;
  Names keys;
};

TEST(KeyDecoderTest, TerminalBytesToPcKeys) {
  const std::vector<Case> cases = {
      {"ordinary", "aZ9", {"a", "Z", "9"}},
      {"cursor keys normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
      {"cursor keys application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {"Up", "Down", "Right", "Left"}},
      {"home, every variant", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {"Home", "Home", "Home", "Home"}},
      {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
      {"F1-F5 vt/rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {"F1", "F2", "F3", "F4", "F5"}},
      {"F1-F5 Linux console",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {"F1", "F2", "F3", "F4", "F5"}},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {"F6", "F7", "F8", "F9", "F10"}},
      {"alt as ESC prefix", "\x1bx\x1bn\x1bX\x1bN", {"Alt-X", "Alt-N", "Alt-X", "Alt-N"}},
      {"alt as meta bit", "\xf8\xee", {"Alt-X", "Alt-N"}},
      {"enter as CR, LF, CR LF", "\r\n\n\r", {"Enter", "Enter", "Enter"}},
      {"keypad enter", "\x1bOM", {"Enter"}},
      {"backspace 127 and 8", "\x7f\b", {"Backspace", "Backspace"}},
      {"unknown CSI swallowed whole", "a\x1b[1;5A\x1b[99~\x1b[?1;2cb", {"a", "b"}},
      {"unknown alt swallowed", "\x1bqz", {"z"}},
      {"ESC before a control byte stands alone", "\x1b\t", {"Esc", "Tab"}},
      {"ESC ESC", std::string("\x1b\x1b[A"), {"Esc", "Up"}},
      {"high byte passes through", "\xe9", {"0xE9"}},
      {"broken CSI: the breaking byte is read", "\x1b[1\x01x", {"0x01", "x"}},
      {"runaway CSI dropped", "\x1b[" + std::string(40, '1') + "~q", {"q"}},
      {"runaway CSI broken off", "\x1b[" + std::string(40, '1') + "\rq", {"Enter", "q"}},
      {"lone ESC at the end", "a\x1b", {"a", "Esc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoderTest, AUtf8TerminalsLettersAreCp437Keys) {
  const std::vector<Case> cases = {
      {"ordinary", "aZ9\r", {"a", "Z", "9", "Enter"}},
      {"u umlaut and o umlaut", "m\u00fcller k\u00f6ln", {"m", "0x81", "l", "l", "e", "r", "Space",
                                                         "k", "0x94", "l", "n"}},
      {"capitals, n tilde, sharp s", "\u00dc\u00d1\u00df", {"0x9A", "0xA5", "0xE1"}},
      {"a letter CP437 lacks is dropped", "a\u0153\u20acb", {"a", "b"}},
      {"alt as ESC prefix", "\x1bx\x1bN", {"Alt-X", "Alt-N"}},
      {"the meta bit is no Alt: no UTF-8", "\xf8\xee", {}},
      {"function keys", "\x1b[21~\x1bOR", {"F10", "F3"}},
      {"ESC breaks off a half letter", "\xc3\x1b[A\xbc", {"Up"}},
      {"ASCII breaks off a half letter", "\xc3z", {"z"}},
      {"ESC before a letter stands alone", "\x1b\u00fc", {"Esc", "0x81"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes, true), c.keys);
  }
  // A CP437 terminal's bytes stay keys of their own.
  EXPECT_EQ(Decode("m\x81ller\xc3\xbc"), (Names{"m", "0x81", "l", "l", "e", "r", "0xC3", "0xBC"}));
}

TEST(KeyDecoderTest, SplitAtEveryByteGivesTheSameKeys) {
  const std::string input =
      "\x1b[A\x1bOP\x1b[[E\x1b[21~\x1bx\xee\r\nq\x1b[1;5A\x7f\x1bOH\x1b[7~z\x1b[" +
      std::string(50, '2') + "~!";
  const Names whole = Decode(input);
  ASSERT_EQ(whole.size(), 13u);
  for (size_t cut = 1; cut < input.size(); ++cut) {
    SCOPED_TRACE(cut);
    KeyDecoder d;
    Names got;
    d.Feed(input.substr(0, cut), 0);
    // Before the deadline a half sequence gives nothing and no stray keys.
    for (std::string k; !(k = d.Next(10)).empty();) got.push_back(KeyName(k));
    d.Feed(input.substr(cut), 10);
    for (std::string k; !(k = d.Next(10)).empty();) got.push_back(KeyName(k));
    EXPECT_EQ(got, whole);
  }
  // A UTF-8 terminal's letters, and keys among them, split anywhere.
  const std::string letters = "K\u00f6ln \x1b[A\u00fc\u2500\x1bx\u00df\r";
  const Names all = Decode(letters, true);
  ASSERT_EQ(all.size(), 11u);
  for (size_t cut = 1; cut < letters.size(); ++cut) {
    SCOPED_TRACE(cut);
    KeyDecoder d;
    d.SetUtf8(true);
    Names got;
    d.Feed(letters.substr(0, cut), 0);
    for (std::string k; !(k = d.Next(10)).empty();) got.push_back(KeyName(k));
    d.Feed(letters.substr(cut), 10);
    for (std::string k; !(k = d.Next(10)).empty();) got.push_back(KeyName(k));
    EXPECT_EQ(got, all);
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForItsDeadlineOnTheClock) {
  FakeClock clock;
  KeyDecoder d;
  EXPECT_EQ(d.PendingDeadlineMs(), -1);
  d.Feed("\x1b", clock.MonotonicMs());
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
  EXPECT_EQ(d.PendingDeadlineMs(), clock.MonotonicMs() + KeyDecoder::kEscapeDeadlineMs);
  clock.Advance(KeyDecoder::kEscapeDeadlineMs - 1);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
  clock.Advance(1);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "\x1b");
  EXPECT_EQ(d.PendingDeadlineMs(), -1);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
}

TEST(KeyDecoderTest, RestOfASequenceInTimeIsOneKey) {
  FakeClock clock;
  KeyDecoder d;
  d.Feed("\x1b[", clock.MonotonicMs());
  clock.Advance(30);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
  d.Feed("2", clock.MonotonicMs());  // more bytes move the deadline on
  clock.Advance(30);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
  d.Feed("1~", clock.MonotonicMs());
  EXPECT_EQ(d.Next(clock.MonotonicMs()), keys::kF10);
}

TEST(KeyDecoderTest, UnfinishedSequenceIsDroppedAtTheDeadline) {
  FakeClock clock;
  KeyDecoder d;
  d.Feed("\x1b[2", clock.MonotonicMs());
  clock.Advance(KeyDecoder::kEscapeDeadlineMs);
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "");
  EXPECT_EQ(d.PendingDeadlineMs(), -1);
  d.Feed("x", clock.MonotonicMs());
  EXPECT_EQ(d.Next(clock.MonotonicMs()), "x");
}

TEST(KeyDecoderTest, WaitingWholeKeyIsDueAtOnce) {
  KeyDecoder d;
  d.Feed("ab", 500);
  EXPECT_EQ(d.Next(500), "a");
  EXPECT_EQ(d.PendingDeadlineMs(), 500);
  EXPECT_EQ(d.Next(500), "b");
  EXPECT_EQ(d.PendingDeadlineMs(), -1);
}

TEST(KeyDecoderTest, ScanCodesAndNamesRoundTrip) {
  struct Named {
    const char* name;
    std::string_view key;
    int scan;
  } table[] = {
      {"Up", keys::kUp, 0x48},       {"Down", keys::kDown, 0x50},  {"Left", keys::kLeft, 0x4B},
      {"Right", keys::kRight, 0x4D}, {"Home", keys::kHome, 0x47},  {"F3", keys::kF3, 0x3D},
      {"F4", keys::kF4, 0x3E},       {"F5", keys::kF5, 0x3F},      {"F6", keys::kF6, 0x40},
      {"F7", keys::kF7, 0x41},       {"F8", keys::kF8, 0x42},      {"F9", keys::kF9, 0x43},
      {"F10", keys::kF10, 0x44},     {"Alt-X", keys::kAltX, 0x2D}, {"Alt-N", keys::kAltN, 0x31},
  };
  for (const Named& n : table) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(n.key, (std::string{'\0', char(n.scan)}));
    EXPECT_EQ(KeyName(n.key), n.name);
    EXPECT_EQ(KeyFromName(n.name), n.key);
  }
  for (std::string k : {std::string("\r"), std::string("\x1b"), std::string("\b"), std::string("q"),
                        std::string("\x01"), std::string("\xb0"), std::string{'\0', '\x77'}}) {
    SCOPED_TRACE(KeyName(k));
    EXPECT_EQ(KeyFromName(KeyName(k)), k);
  }
  EXPECT_EQ(KeyName("\r"), "Enter");
  EXPECT_EQ(KeyName("\x1b"), "Esc");
  EXPECT_EQ(KeyFromName("Nonsense"), "");
}

TEST(KeyDecoderTest, ThreeWayAnswer) {
  size_t len = 0;
  std::string key;
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b", len, key), KeyDecoder::Match::kPartial);
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b[1", len, key), KeyDecoder::Match::kPartial);
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b[[", len, key), KeyDecoder::Match::kPartial);
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b[19~rest", len, key), KeyDecoder::Match::kComplete);
  EXPECT_EQ(len, 5u);
  EXPECT_EQ(key, keys::kF8);
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b[5;3~", len, key), KeyDecoder::Match::kComplete);
  EXPECT_EQ(key, "");
  EXPECT_EQ(KeyDecoder::MatchEscape("\x1b\r", len, key), KeyDecoder::Match::kNotMine);
}

}  // namespace
}  // namespace gatewright
