#include "console/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_screen.h"

namespace gatewright {
namespace {

const std::string ESC = "\x1b";
const std::string CSI = "\x1b[";

// The first n characters of a row, so expected rows stay short.
std::string Head(const ConsoleScreen& s, int row, size_t n) {
  return s.RowText(row).substr(0, n);
}
std::string AttrHead(const ConsoleScreen& s, int row, size_t cells) {
  return s.RowAttrs(row).substr(0, 2 * cells);
}

struct RowCase {
  const char* name;
  std::string input;
  int row;           // row to look at
  std::string text;  // its first characters
  int cursor_row, cursor_col;
};

TEST(AnsiInterpreterTest, BytesInRowsOut) {
  const std::vector<RowCase> cases = {
      {"plain text", "Hello", 1, "Hello ", 1, 6},
      {"position H", CSI + "10;5HX", 10, "    X", 10, 6},
      {"position f", CSI + "3;2fX", 3, " X", 3, 3},
      {"missing params mean 1", CSI + "HA", 1, "A", 1, 2},
      {"zero params mean 1", CSI + "0;0HA", 1, "A", 1, 2},
      {"row only", CSI + "4HA", 4, "A", 4, 2},
      {"column only", CSI + ";7HA", 1, "      A", 1, 8},
      {"position clamps", CSI + "99;200H", 25, std::string(80, ' '), 25, 80},
      {"column clamps, then wraps", CSI + "24;200HZ", 24, std::string(79, ' ') + "Z", 25, 1},
      {"up", CSI + "5;5H" + CSI + "2AX", 3, "    X", 3, 6},
      {"up clamps", CSI + "2;1H" + CSI + "9AX", 1, "X", 1, 2},
      {"down default 1", CSI + "5;5H" + CSI + "BX", 6, "    X", 6, 6},
      {"right", CSI + "3CX", 1, "   X", 1, 5},
      {"left", "abcd" + CSI + "2DX", 1, "abXd", 1, 4},
      {"left clamps", "ab" + CSI + "9DX", 1, "Xb", 1, 2},
      {"CR returns", "abc\rX", 1, "Xbc", 1, 2},
      {"LF moves down only", "ab\nX", 2, "  X", 2, 4},
      {"BS moves back without erasing", "abc\bX", 1, "abX", 1, 4},
      {"BS at column 1 stays", "\bX", 1, "X", 1, 2},
      {"high bytes are glyphs", "\xaf\x80\xff\x9b", 1, "\xaf\x80\xff\x9b", 1, 5},
      {"other controls are glyphs", std::string("\x01\x09\x0c\x00", 4), 1,
       std::string("\x01\x09\x0c\x00", 4), 1, 5},
      {"erase to end of line", "abcdef" + CSI + "3D" + CSI + "K", 1, "abc   ", 1, 4},
      {"erase 0K", "abcdef" + CSI + "1;2H" + CSI + "0K", 1, "a     ", 1, 2},
      {"1K is not ours", "abcdef" + CSI + "1K", 1, "abcdef", 1, 7},
      {"save and restore", CSI + "5;5H" + CSI + "s" + CSI + "1;1H" + CSI + "uX", 5, "    X", 5, 6},
      {"unknown final ignored", "a" + CSI + "5zb", 1, "ab", 1, 3},
      {"private marker ignored", "a" + CSI + "?25lb", 1, "ab", 1, 3},
      {"two-byte escape swallowed", "a" + ESC + "cb", 1, "ab", 1, 3},
      {"ESC ESC restarts", "a" + ESC + CSI + "3Cb", 1, "a   b", 1, 6},
      {"glyph after ESC kept", "a" + ESC + "\xafz", 1, "a\xafz", 1, 4},
      {"glyph ends broken CSI", "a" + CSI + "3\xafz", 1, "a\xafz", 1, 4},
      {"CR inside CSI acts", "abc" + CSI + "\r2CX", 1, "abX", 1, 4},
      {"huge param saturates", CSI + "99999999999999999999;2HX", 25, " X", 25, 3},
      {"too many params ignored", "a" + CSI + "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17Hb", 1,
       "ab", 1, 3},
      {"over-long sequence swallowed", "a" + CSI + std::string(200, '1') + "Cb", 1, "ab", 1, 3},
      {"2J clears and homes", "abc" + CSI + "5;5Hx" + CSI + "2JZ", 1, "Z  ", 1, 2},
      {"J without 2 ignored", "abc" + CSI + "Jd", 1, "abcd", 1, 5},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleScreen s;
    s.Write(c.input);
    EXPECT_EQ(Head(s, c.row, c.text.size()), c.text);
    EXPECT_EQ(s.CursorRow(), c.cursor_row);
    EXPECT_EQ(s.CursorCol(), c.cursor_col);
  }
}

struct ColorCase {
  const char* name;
  std::string input;
  uint8_t color;  // current colour afterwards
};

TEST(AnsiInterpreterTest, SgrBuildsThePcAttribute) {
  const std::vector<ColorCase> cases = {
      {"start colour", "", 0x07},
      {"bright white on black", CSI + "1;37;40m", 0x0F},
      {"brown on black", CSI + "0;33;40m", 0x06},
      {"yellow", CSI + "1;33;40m", 0x0E},
      {"blinking brown", CSI + "5;33;40m", 0x86},
      {"bright and blinking: two sequences", CSI + "1;33;40m" + CSI + "5;33;40m", 0x8E},
      {"red on blue", CSI + "31;44m", 0x14},
      {"cyan on magenta", CSI + "36;45m", 0x53},
      {"reset", CSI + "1;5;31;42m" + CSI + "0m", 0x07},
      {"empty is reset", CSI + "1;31m" + CSI + "m", 0x07},
      {"0 inside resets before what follows", CSI + "1;31m" + CSI + "0;32m", 0x02},
      {"light grey on black", CSI + "0;37;40m", 0x07},
      {"unsupported renditions ignored", CSI + "4;7;8;38;90m", 0x07},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleScreen s;
    s.Write(c.input + "x");
    EXPECT_EQ(s.Color(), c.color);
    EXPECT_EQ(s.At(1, 1).attr, c.color);
  }
}

TEST(AnsiInterpreterTest, ErasesUseTheCurrentColour) {
  ConsoleScreen s;
  s.Write(CSI + "1;33;44m" + CSI + "2J");
  std::string yellow_on_blue;
  for (int i = 0; i < 80; ++i) yellow_on_blue += "1E";
  EXPECT_EQ(s.RowAttrs(25), yellow_on_blue);
  s.Write(CSI + "0m" + "ab" + CSI + "K");
  EXPECT_EQ(AttrHead(s, 1, 4), "07070707");
}

TEST(AnsiInterpreterTest, SplitAtEveryByteGivesTheSameScreen) {
  // A screen mixing everything the interpreter knows, broken sequences included.
  const std::string input = CSI + "2J" + CSI + "1;37;40m" + CSI + "10;5f" + "Card" + CSI +
                            "0;33;40m" + CSI + "5;33;40m\xaf\xaf" + CSI + "0m\r\n" + ESC + "c" +
                            CSI + "?7h" + CSI + "3Cx" + CSI + "s" + CSI + "24;80HZ" + CSI + "u" +
                            CSI + "12\xb0" + "\a\b" + CSI + "K" + CSI + std::string(100, '9') +
                            "m!" + CSI + "A" + ESC;
  ConsoleScreen whole;
  whole.Write(input);
  for (size_t cut = 1; cut < input.size(); ++cut) {
    SCOPED_TRACE(cut);
    ConsoleScreen split;
    split.Write(input.substr(0, cut));
    split.Write(input.substr(cut));
    ASSERT_EQ(split.Save(), whole.Save());
    ASSERT_EQ(split.CursorRow(), whole.CursorRow());
    ASSERT_EQ(split.CursorCol(), whole.CursorCol());
    ASSERT_EQ(split.Color(), whole.Color());
    ASSERT_EQ(split.Beeps(), whole.Beeps());
  }
  ConsoleScreen bytewise;
  for (char ch : input) bytewise.Write(std::string(1, ch));
  EXPECT_EQ(bytewise.Save(), whole.Save());
}

TEST(AnsiInterpreterTest, BellBeepsAndPrintsNothing) {
  ConsoleScreen s;
  s.Write("a\ab");
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(Head(s, 1, 3), "ab ");
}

}  // namespace
}  // namespace gatewright
