// ClearScreen, CLRMOL and CLREOL on both screens.
#include <gtest/gtest.h>

#include "display/CLREOL.h"
#include "display/CLRMOL.h"
#include "display/DISPLAY.h"
#include "display/escapes.h"
#include "fakes/test_door.h"

namespace gatewright {
namespace {

using namespace esc;

class ClearingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.MakeRemote();
    d.rec.NodeNumber = 3;
    for (int row = 1; row <= 23; ++row) t.screen.PutText(row, 1, std::string(80, 'x'), 0x07);
  }
  // Cells of a row that are blanks in `attr`, as a string of '.' and 'x'.
  std::string Blanked(int row, uint8_t attr) {
    std::string out;
    for (int col = 1; col <= 80; ++col) {
      Cell c = t.screen.At(row, col);
      out += (c.ch == ' ' && c.attr == attr) ? '.' : 'x';
    }
    return out;
  }
  static std::string Span(int from, int len) {
    std::string s(80, 'x');
    for (int i = 0; i < len; ++i) s[from - 1 + i] = '.';
    return s;
  }
  TestDoor t;
  Door& d = t.door;
};

TEST_F(ClearingTest, ClearScreenNormalisesTheBackground) {
  const std::pair<int, int> cases[] = {{-3, -3}, {0, 0},  {7, 7},  {8, 0},  {15, 7},  {16, 0},
                                       {20, 4},  {23, 7}, {24, 0}, {31, 7}, {32, 0}, {100, 0}};
  for (auto [in, out] : cases) {
    SCOPED_TRACE(in);
    int bg = in;
    ClearScreen(d, bg);
    EXPECT_EQ(bg, out);
  }
}

TEST_F(ClearingTest, ClearScreenClearsBothScreensAndRedrawsTheStatusLine) {
  d.CurRow = 9;
  d.CurCol = 9;
  int bg = 20;
  ClearScreen(d, bg);
  EXPECT_EQ(t.comm.sent, Sgr("1;37;41") + kClear);
  EXPECT_EQ(d.CurRow, 1);
  EXPECT_EQ(d.CurCol, 1);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Blanked(row, 0x4F), std::string(80, '.')) << row;
  EXPECT_EQ(t.screen.At(24, 1).ch, '3');
  EXPECT_EQ(t.screen.At(24, 1).attr, 0x4E);
  EXPECT_EQ(t.screen.At(25, 60).ch, 'H');
  EXPECT_EQ(t.screen.WindowBottom(), 23);
}

TEST_F(ClearingTest, ClearScreenSendsAFormFeedToACallerWithoutAnsi) {
  d.rec.AnsiOn = 0;
  ClearScreen(d);
  EXPECT_EQ(t.comm.sent, "\f");
  // The local screen is still cleared through the ANSI sequence.
  EXPECT_EQ(Blanked(5, 0x0F), std::string(80, '.'));
}

TEST_F(ClearingTest, ClearScreenInLocalModeSendsNothing) {
  d.rec.LocalMode = 1;
  ClearScreen(d);
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_EQ(Blanked(5, 0x0F), std::string(80, '.'));
}

// What the caller is sent when a stretch at (row, col) is cleared with `body`.
std::string Cleared(int row, int col, const std::string& body) {
  return Pos(row, col) + kBlack + kReset + kWhite + body + Pos(row, col) + kBlack + kReset;
}

TEST_F(ClearingTest, CLRMOLRange) {
  struct Case {
    const char* name;
    int row, col, len;
    bool acts;
  };
  const Case cases[] = {
      {"an answer's place", 19, 5, 30, true},
      {"ten from column 71 reach 80", 1, 71, 10, true},
      {"eleven from column 71 do not", 1, 71, 11, false},
      {"one at column 80", 5, 80, 1, true},
      {"nothing at column 80", 5, 80, 0, true},
      {"row 23", 23, 1, 80, true},
      {"row 0", 0, 5, 1, false},
      {"row 24 is the status line", 24, 1, 5, false},
      {"column 0", 5, 0, 1, false},
      {"column 81", 5, 81, 0, false},
      {"negative length", 5, 5, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t.comm.TakeSent();
    d.CurRow = 2;
    d.CurCol = 2;
    CLRMOL(d, c.row, c.col, c.len, 0);
    if (c.acts) {
      EXPECT_EQ(t.comm.sent, Cleared(c.row, c.col, std::string(c.len, ' ')));
      EXPECT_EQ(Blanked(c.row, 0x0F), Span(c.col, c.len));
      EXPECT_EQ(d.CurRow, c.row);
      EXPECT_EQ(d.CurCol, c.col);
      EXPECT_EQ(t.screen.CursorRow(), c.row);
      EXPECT_EQ(t.screen.CursorCol(), c.col);
    } else {
      EXPECT_EQ(t.comm.sent, "");
      EXPECT_EQ(d.CurRow, 2);
      EXPECT_EQ(d.CurCol, 2);
    }
  }
}

TEST_F(ClearingTest, CLRMOLOnTheBackgroundAsked) {
  CLRMOL(d, 7, 10, 4, 4);
  EXPECT_EQ(Blanked(7, 0x4F), Span(10, 4));
  EXPECT_EQ(t.comm.sent, Pos(7, 10) + kBlack + kReset + Sgr("1;37;41") + "    " + Pos(7, 10) +
                            kBlack + kReset);
}

TEST_F(ClearingTest, CLRMOLToTheLastColumnOfRow23DoesNotScroll) {
  t.screen.SetWindow(1, 23);
  t.screen.PutText(22, 1, "keep", 0x07);
  CLRMOL(d, 23, 71, 10, 0);
  EXPECT_EQ(t.screen.RowText(22).substr(0, 4), "keep");
  EXPECT_EQ(Blanked(23, 0x0F), Span(71, 10));
}

TEST_F(ClearingTest, CLRMOLInLocalModeKeepsThePosition) {
  d.rec.LocalMode = 1;
  d.CurRow = 4;
  d.CurCol = 12;
  CLRMOL(d, 19, 5, 30, 0);
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_EQ(Blanked(19, 0x0F), Span(5, 30));
  EXPECT_EQ(d.CurRow, 4);
  EXPECT_EQ(d.CurCol, 12);
  EXPECT_EQ(t.screen.CursorRow(), 4);
  EXPECT_EQ(t.screen.CursorCol(), 12);
}

TEST_F(ClearingTest, ClearingSendsNothingToACallerWithoutAnsi) {
  d.rec.AnsiOn = 0;
  d.CurRow = 4;
  d.CurCol = 12;
  CLRMOL(d, 19, 5, 30, 0);
  CLREOL(d, 23, 1, 0);
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_EQ(Blanked(19, 0x0F), Span(5, 30));  // the local screen is still cleared
  EXPECT_EQ(Blanked(23, 0x0F), std::string(80, '.'));
  EXPECT_EQ(d.CurRow, 4);
  EXPECT_EQ(d.CurCol, 12);
}

TEST_F(ClearingTest, CLREOLRange) {
  struct Case {
    const char* name;
    int row, col;
    bool acts;
  };
  const Case cases[] = {
      {"pause prompt row", 23, 1, true}, {"last column", 1, 80, true},
      {"row 24", 24, 1, false},          {"row 25", 25, 1, false},
      {"row 0", 0, 1, false},            {"column 81", 1, 81, false},
      {"column 0", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t.comm.TakeSent();
    t.screen.PutText(24, 1, std::string(80, 's'), 0x70);
    CLREOL(d, c.row, c.col, 0);
    if (c.acts) {
      EXPECT_EQ(t.comm.sent, Cleared(c.row, c.col, kEraseLine));
      EXPECT_EQ(Blanked(c.row, 0x0F), Span(c.col, 81 - c.col));
      EXPECT_EQ(d.CurRow, c.row);
      EXPECT_EQ(d.CurCol, c.col);
    } else {
      EXPECT_EQ(t.comm.sent, "");
    }
    EXPECT_EQ(t.screen.RowText(24), std::string(80, 's'));
  }
}

TEST_F(ClearingTest, CLREOLOnRow23DoesNotScroll) {
  t.screen.SetWindow(1, 23);
  t.screen.PutText(22, 1, "keep", 0x07);
  CLREOL(d, 23, 10, 0);
  EXPECT_EQ(t.screen.RowText(22).substr(0, 4), "keep");
  EXPECT_EQ(Blanked(23, 0x0F), Span(10, 71));
}

}  // namespace
}  // namespace gatewright
