#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tallimar {
namespace {

// Decodes one UTF-8 code point; -1 when the text is not exactly one well-formed one.
long OneCodePoint(std::string_view s) {
  if (s.empty()) return -1;
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : 0;
  if (len == 0 || s.size() != len) return -1;
  long cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b >> 6) != 2) return -1;
    cp = cp << 6 | (b & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800)) return -1;  // overlong
  return cp;
}

TEST(Cp437Test, EveryByteIsOneDistinctPrintableCodePoint) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const long cp = OneCodePoint(Cp437ToUtf8(uint8_t(b)));
    ASSERT_GE(cp, 0x20);  // nothing that a terminal would take as a control
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0);
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph";
    }
  }
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},       {0x00, " "},      {0x01, "\u263A"}, {0x18, "\u2191"}, {0x19, "\u2193"},
      {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xAF, "\u00BB"},
      {0xB0, "\u2591"}, {0xC4, "\u2500"}, {0xCD, "\u2550"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
      {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8);
  }
}

TEST(Cp437Test, AppendsARun) {
  std::string out = "x";
  AppendCp437AsUtf8(out, std::string("\xaf V\x00", 4));
  EXPECT_EQ(out, "x\u00BB V ");
}

}  // namespace
}  // namespace tallimar
