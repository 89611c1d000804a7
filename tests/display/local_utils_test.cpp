#include "display/local_utils.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/SCRSAVE.h"
#include "display/big_font.h"
#include "door_end.h"
#include "fakes/test_door.h"

namespace gatewright {
namespace {

class LocalUtilsTest : public ::testing::Test {
 protected:
  // Rows of the screen as text with the fill shown as '#' and anything else as '.'.
  std::string Pixels(int row, int col, int width, uint8_t fill) {
    std::string out;
    for (int c = col; c < col + width; ++c) out += t.screen.At(row, c).ch == fill ? '#' : '.';
    return out;
  }
  TestDoor t;
  Door& d = t.door;
};

TEST_F(LocalUtilsTest, BigTextDrawsTheErrorBanner) {
  BigText(d, "ERROR!", "#", 8, 20, 207);
  const char* expected[] = {
      "#######.######..######...#####..######.....##...",
      "##......##...##.##...##.##...##.##...##....##...",
      "##......##...##.##...##.##...##.##...##....##...",
      "#####...######..######..##...##.######.....##...",
      "##......##.##...##.##...##...##.##.##......##...",
      "##......##..##..##..##..##...##.##..##..........",
      "#######.##...##.##...##..#####..##...##....##...",
      "................................................",
  };
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Pixels(8 + r, 20, 48, '#'), expected[r]);
  }
  EXPECT_EQ(t.screen.At(8, 20).attr, 207);
  EXPECT_EQ(Pixels(8, 1, 19, '#'), std::string(19, '.'));
  EXPECT_EQ(Pixels(8, 68, 13, '#'), std::string(13, '.'));
}

TEST_F(LocalUtilsTest, BigTextLeavesClearCellsAlone) {
  t.screen.PutText(8, 1, std::string(80, 'o'), 0x17);
  BigText(d, "I", "", 8, 1, 0x1CF);  // empty fill: full blocks; attr: its low byte
  EXPECT_EQ(t.screen.At(8, 1).ch, 'o');
  EXPECT_EQ(t.screen.At(8, 1).attr, 0x17);
  EXPECT_EQ(t.screen.At(8, 2).ch, 219);
  EXPECT_EQ(t.screen.At(8, 2).attr, 0xCF);
}

TEST_F(LocalUtilsTest, BigTextEmptyTextDrawsNothing) {
  const ScreenImage before = t.screen.Save();
  BigText(d, "", "#", 8, 20, 207);
  EXPECT_EQ(t.screen.Save(), before);
}

TEST_F(LocalUtilsTest, BigTextIsCutAtTheScreenEdge) {
  BigText(d, "WW", "#", 22, 75, 7);
  EXPECT_EQ(t.screen.At(22, 75).ch, '#');
  EXPECT_EQ(Pixels(25, 75, 6, '#'), "##.#.#");  // the fourth row of W
}

TEST(BigFontTest, EveryPrintableCharacterButTheBlankHasAGlyph) {
  for (int c = 33; c <= 126; ++c) {
    const auto& g = BigGlyph(static_cast<uint8_t>(c));
    int bits = 0;
    for (uint8_t row : g) bits += row != 0;
    EXPECT_GT(bits, 0) << char(c);
  }
  for (int c : {0, 10, 31, 32, 127, 128, 219, 255}) {
    for (uint8_t row : BigGlyph(static_cast<uint8_t>(c))) EXPECT_EQ(row, 0) << c;
  }
  EXPECT_NE(BigGlyph('O'), BigGlyph('0'));
}

TEST(AttrTest, PackAndUnpack) {
  struct Case {
    int fg, bg, attr;
  };
  const Case cases[] = {{15, 1, 31}, {31, 4, 207}, {28, 0, 140}, {16, 7, 240},
                        {0, 0, 0},   {7, 0, 7},    {14, 4, 0x4E}};
  for (const Case& c : cases) {
    EXPECT_EQ(PackAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
    int fg = -1, bg = -1;
    UnpackAttr(fg, bg, c.attr);
    EXPECT_EQ(fg, c.fg);
    EXPECT_EQ(bg, c.bg);
  }
  for (int fg = 0; fg < 32; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      int f = -1, b = -1;
      UnpackAttr(f, b, PackAttr(fg, bg));
      EXPECT_EQ(f, fg);
      EXPECT_EQ(b, bg);
    }
  }
}

TEST_F(LocalUtilsTest, LocalBackspace) {
  struct Case {
    const char* name;
    int row, col;
    int16_t out_row, out_col;
  };
  const Case cases[] = {
      {"inside a row", 3, 10, 3, 9},
      {"column 1 goes to the end of the row above", 5, 1, 4, 80},
      {"top-left corner stays", 1, 1, 1, 1},
      {"column 2", 7, 2, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int row = 1; row <= 25; ++row) t.screen.PutText(row, 1, std::string(80, 'x'), 0x1E);
    t.screen.SetCursor(c.row, c.col);
    int16_t row = 0, col = 0;
    LocalBackspace(d, row, col);
    EXPECT_EQ(row, c.out_row);
    EXPECT_EQ(col, c.out_col);
    EXPECT_EQ(t.screen.At(row, col).ch, ' ');
    EXPECT_EQ(t.screen.At(row, col).attr, 0x1E);  // the cell keeps its colour
    int blanks = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int x = 1; x <= 80; ++x) blanks += t.screen.At(r, x).ch == ' ';
    }
    EXPECT_EQ(blanks, 1);
  }
}

TEST_F(LocalUtilsTest, WaitSecondsMovesTheFakeClockWholeSeconds) {
  const int64_t start = t.clock.MonotonicMs();
  WaitSeconds(d, 0);
  WaitSeconds(d, -5);
  EXPECT_EQ(t.clock.MonotonicMs(), start);
  EXPECT_EQ(t.waiter.waits, 0);

  t.MakeRemote();
  t.comm.Idle(1200);  // something scheduled in between wakes the waiter early
  WaitSeconds(d, 3);
  EXPECT_EQ(t.clock.MonotonicMs(), start + 3000);
  EXPECT_GE(t.waiter.waits, 2);
  EXPECT_GE(t.comm.flushes, 1);
}

TEST_F(LocalUtilsTest, HangUpDuringAWaitTakesTheCarrierLossPath) {
  t.MakeRemote();
  int lost = 0;
  t.comm.SetCarrierCallback([&] {
    ++lost;
    throw DoorEnd{0};
  });
  t.comm.EnableCarrierCallback(true);
  t.comm.Idle(1000);
  t.comm.HangUp();
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(t.Run([&] { WaitSeconds(d, 5); }), 0);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(t.clock.MonotonicMs(), start + 1000);
}

TEST_F(LocalUtilsTest, WaitEndsAtAHangUpWhenTheDoorIsAlreadyEnding) {
  t.MakeRemote();
  t.comm.Ending();
  t.comm.Idle(1000);
  t.comm.HangUp();
  const int64_t start = t.clock.MonotonicMs();
  WaitSeconds(d, 5);
  EXPECT_EQ(t.clock.MonotonicMs(), start + 1000);
}

// The pauses after the caller's last screen: a key of either side ends the
// pause, and with it every later pause and the hold; the end of the call
// ends the pause alone; no key lets it run its time.
TEST_F(LocalUtilsTest, PausesAfterTheLastScreenEndAtAKey) {
  struct Case {
    const char* name;
    std::function<void(TestDoor&)> during;  // at 700 ms
    int64_t endsAtMs;
    bool dismissed;
  };
  const Case cases[] = {
      {"no key", [](TestDoor&) {}, 4000, false},
      {"the caller's key", [](TestDoor& f) { f.comm.Type("x"); }, 700, true},
      {"the sysop's key", [](TestDoor& f) { f.keyboard.Press("a"); }, 700, true},
      {"the end of the call", [](TestDoor& f) { f.comm.HangUp(); }, 700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor f;
    f.MakeRemote();
    f.comm.Ending();
    f.comm.Idle(700);
    f.keyboard.Idle(700);
    c.during(f);
    const int64_t start = f.clock.MonotonicMs();
    PauseAfterLastScreen(f.door, 4);
    EXPECT_EQ(f.clock.MonotonicMs() - start, c.endsAtMs);
    EXPECT_EQ(f.door.LastScreenDismissed, c.dismissed);
    if (c.dismissed) {
      // The next pause and the hold of a screen shown just now end at once.
      MarkLastScreen(f.door);
      PauseAfterLastScreen(f.door, 2);
      HoldLastScreen(f.door);
      EXPECT_EQ(f.clock.MonotonicMs() - start, c.endsAtMs);
    }
  }
}

// A key typed before a closing notice was out (the Enter after a board's
// menu choice, the rest of an answer's burst) does not end it: the pause
// and the hold run their time, and a key typed after still ends them.
TEST_F(LocalUtilsTest, KeysTypedBeforeAClosingNoticeDoNotEndIt) {
  struct Case {
    const char* name;
    std::function<void(Door&)> wait;
    int64_t runsMs;
  };
  const Case cases[] = {
      {"the hold of the last screen", [](Door& door) { HoldLastScreen(door); }, 3000},
      {"a pause after it", [](Door& door) { PauseAfterLastScreen(door, 4); }, 4000},
  };
  for (const Case& c : cases) {
    for (bool later : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (later ? ", a key typed after" : ""));
      TestDoor f;
      f.MakeRemote();
      f.comm.Type("1\r");
      f.door.comm.ComReadChar();  // the "1" was read; its Enter arrived with it
      if (later) {
        f.comm.Idle(500);
        f.comm.Type("x");
      }
      const int64_t start = f.clock.MonotonicMs();
      MarkLastScreen(f.door);
      c.wait(f.door);
      EXPECT_EQ(f.clock.MonotonicMs() - start, later ? 500 : c.runsMs);
    }
  }
}

TEST_F(LocalUtilsTest, DosVersion) {
  const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
      {{6, 22}, {6, 22}}, {{3, 30}, {3, 30}}, {{2, 11}, {2, 11}}, {{0, 0}, {1, 0}}, {{0, 5}, {1, 0}}};
  for (const auto& [answer, version] : cases) {
    t.env.version = answer;
    int16_t major = -1, minor = -1;
    DosVersion(d, major, minor);
    EXPECT_EQ(major, version.first);
    EXPECT_EQ(minor, version.second);
  }
}

TEST_F(LocalUtilsTest, ScreenSaveGivesTheCellsBack) {
  t.screen.Write("\x1b[1;33;44mhello");
  t.screen.PutCell(25, 80, 'z', 0x70);
  ScreenImage buffer{};
  SCRSAVE(d, buffer);
  EXPECT_EQ(buffer, t.screen.Save());
  EXPECT_EQ(buffer[0], (Cell{'h', 0x1E}));
  EXPECT_EQ(buffer[80 * 25 - 1], (Cell{'z', 0x70}));
}

}  // namespace
}  // namespace gatewright
