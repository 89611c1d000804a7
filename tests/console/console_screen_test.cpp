#include "console/console_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace gatewright {
namespace {

const std::string CSI = "\x1b[";

std::string Attrs(uint8_t attr, int cells) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < cells; ++i) {
    out.push_back(kHex[attr >> 4]);
    out.push_back(kHex[attr & 15]);
  }
  return out;
}

TEST(ConsoleScreenTest, StartsBlankGreyOnBlackWithVisibleCursorHome) {
  ConsoleScreen s;
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.RowAttrs(25), Attrs(0x07, 80));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ConsoleScreenTest, WritingColumn80WrapsAtOnce) {
  ConsoleScreen s;
  s.Write(CSI + "5;79Hab");
  EXPECT_EQ(s.RowText(5).substr(78), "ab");
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorCol(), 1);
  s.Write("c");
  EXPECT_EQ(s.RowText(6).substr(0, 1), "c");
}

TEST(ConsoleScreenTest, ScrollsOnlyTheTextWindow) {
  ConsoleScreen s;
  s.SetWindow(1, 23);
  s.PutText(24, 1, "status one", 0x70);
  s.PutText(25, 1, "status two", 0x70);
  s.Write(CSI + "1;1Hfirst" + CSI + "2;1Hsecond" + CSI + "23;1Hlast\r\n");
  EXPECT_EQ(s.RowText(1).substr(0, 6), "second");
  EXPECT_EQ(s.RowText(22).substr(0, 4), "last");
  EXPECT_EQ(s.RowText(23), std::string(80, ' '));
  EXPECT_EQ(s.RowText(24).substr(0, 10), "status one");
  EXPECT_EQ(s.RowText(25).substr(0, 10), "status two");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ConsoleScreenTest, WrapOnTheLastWindowRowScrolls) {
  ConsoleScreen s;
  s.SetWindow(1, 23);
  s.Write(CSI + "1;1Htop" + CSI + "23;80HX");
  EXPECT_EQ(s.RowText(22).substr(79), "X");
  EXPECT_EQ(s.RowText(1).substr(0, 3), "   ");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ConsoleScreenTest, ScrollFillsTheNewRowInTheCurrentColour) {
  ConsoleScreen s;
  s.SetWindow(1, 23);
  s.Write(CSI + "0;37;44m" + CSI + "23;1H\n");
  EXPECT_EQ(s.RowAttrs(23), Attrs(0x17, 80));
}

TEST(ConsoleScreenTest, BelowTheWindowTheCursorStopsAtRow25) {
  ConsoleScreen s;
  s.SetWindow(1, 23);
  s.PutText(24, 1, "keep", 0x70);
  s.Write(CSI + "25;1H\n\nabc");
  EXPECT_EQ(s.RowText(24).substr(0, 4), "keep");
  EXPECT_EQ(s.RowText(25).substr(0, 3), "abc");
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST(ConsoleScreenTest, TwoJClearsAllRowsTheWindowClearOnlyItsOwn) {
  ConsoleScreen s;
  s.SetWindow(1, 23);
  s.PutText(24, 1, "status", 0x70);
  s.Write("text");
  s.ClearWindow();
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  EXPECT_EQ(s.RowText(24).substr(0, 6), "status");
  s.Write(CSI + "2J");
  EXPECT_EQ(s.RowText(24), std::string(80, ' '));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ConsoleScreenTest, DirectCellWritesLeaveTheCursorAndCutAtColumn80) {
  ConsoleScreen s;
  s.SetCursor(3, 4);
  s.PutText(24, 76, "abcdefg", 0x70);
  s.PutCell(25, 1, 0xDB, 0x4E);
  EXPECT_EQ(s.RowText(24).substr(75), "abcde");
  EXPECT_EQ(s.RowAttrs(24).substr(150), Attrs(0x70, 5));
  EXPECT_EQ(s.At(25, 1), (Cell{0xDB, 0x4E}));
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 4);
  // Off-screen writes are dropped, not wrapped into memory.
  s.PutCell(26, 1, 'x', 7);
  s.PutCell(1, 81, 'x', 7);
  s.PutText(0, 1, "x", 7);
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
}

TEST(ConsoleScreenTest, SaveImageIsRowByRowAndRestoresByCellWrites) {
  ConsoleScreen s;
  s.Write(CSI + "1;33;41m" + CSI + "2;3Hhi" + CSI + "25;79H!");
  const ScreenImage image = s.Save();
  EXPECT_EQ(image[1 * 80 + 2], (Cell{'h', 0x4E}));
  EXPECT_EQ(image[24 * 80 + 78], (Cell{'!', 0x4E}));
  EXPECT_EQ(image[0], (Cell{' ', 0x07}));

  ConsoleScreen copy;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = image[(r - 1) * 80 + (c - 1)];
      copy.PutCell(r, c, cell.ch, cell.attr);
    }
  EXPECT_EQ(copy.Save(), image);
}

TEST(ConsoleScreenTest, CursorAndWindowClamp) {
  ConsoleScreen s;
  s.SetCursor(0, 99);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 80);
  s.SetWindow(20, 5);
  EXPECT_EQ(s.WindowTop(), 20);
  EXPECT_EQ(s.WindowBottom(), 20);
}

TEST(ConsoleScreenTest, GenerationMovesOnEveryVisibleChange) {
  ConsoleScreen s;
  uint64_t g = s.Generation();
  s.Write("a");
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.PutCell(24, 1, 'x', 0x70);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.ShowCursor(false);
  EXPECT_GT(s.Generation(), g);
}

}  // namespace
}  // namespace gatewright
