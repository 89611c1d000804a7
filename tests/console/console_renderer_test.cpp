#include "console/console_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "term_sim.h"

namespace gatewright {
namespace {

TEST(ConsoleRendererTest, FirstUpdateDrawsEverything) {
  ConsoleScreen screen;
  screen.Write("\x1b[1;33;44mHello \xaf\xdb\x1b[25;75Hend");
  screen.PutText(24, 1, "status", 0x70);
  ConsoleRenderer r;
  TermSim term;
  term.Feed("garbage left by someone else");
  term.Feed(r.Update(screen));
  ExpectMirrors(term, screen);
}

TEST(ConsoleRendererTest, RandomScreensStayMirroredUpdateAfterUpdate) {
  std::mt19937 rng(4711);
  ConsoleScreen screen;
  screen.SetWindow(1, 23);
  ConsoleRenderer r;
  TermSim term;
  const std::string pieces[] = {"\x1b[2J",
                                "\x1b[0m",
                                "\x1b[1;31;40m",
                                "\x1b[5;32;47m",
                                "\x1b[0;30;40m",
                                "\x1b[1;30;46m",
                                "\r\n",
                                "\x1b[K",
                                "\x1b[12;70H",
                                "\x1b[3A",
                                "\b",
                                "\x1b[23;78H"};
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int n = int(rng() % 6);
    for (int k = 0; k < n; ++k) {
      const unsigned pick = rng() % 20;
      if (pick < 12) {
        screen.Write(pieces[pick]);
      } else if (pick < 18) {
        std::string text;
        for (unsigned len = rng() % 30; len > 0; --len) text.push_back(char(32 + rng() % 224));
        screen.Write(text);
      } else if (pick == 18) {
        screen.PutCell(24 + int(rng() % 2), 1 + int(rng() % 80), uint8_t(1 + rng() % 255),
                       uint8_t(rng()));
      } else {
        screen.ShowCursor(rng() % 2 == 0);
      }
    }
    term.Feed(r.Update(screen));
    ExpectMirrors(term, screen);
  }
}

TEST(ConsoleRendererTest, OnlyChangedCellsAreSent) {
  ConsoleScreen screen;
  ConsoleRenderer r;
  TermSim term;
  term.Feed(r.Update(screen));
  EXPECT_EQ(r.Update(screen), "");  // nothing changed, nothing sent

  screen.PutCell(10, 40, 'x', 0x07);
  const std::string one = r.Update(screen);
  term.Feed(one);
  ExpectMirrors(term, screen);
  // Cursor away and back, the glyph, the cursor home again: well under a row.
  EXPECT_LT(one.size(), 40u);
  EXPECT_EQ(one.find("\x1b[2J"), std::string::npos);
}

TEST(ConsoleRendererTest, AttributesBecomeSgrWithBlinkAndBrightColours) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x0F, "\x1b[0;97;40m"},   {0x08, "\x1b[0;90;40m"},
      {0x4E, "\x1b[0;93;41m"},   {0xCF, "\x1b[0;5;97;41m"}, {0x70, "\x1b[0;30;47m"},
      {0x86, "\x1b[0;5;33;40m"}, {0x19, "\x1b[0;94;44m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attr));
    EXPECT_EQ(ConsoleRenderer::Sgr(c.attr), c.sgr);
  }
}

TEST(ConsoleRendererTest, TwentyFourRowsShowTheCallersRowsAndOneStatusRow) {
  ConsoleScreen screen;
  for (int row = 1; row <= 23; ++row) {
    screen.PutText(row, 1, "caller row " + std::to_string(row), 0x1E);
  }
  screen.PutText(24, 1, "first status row", 0x70);
  screen.PutText(25, 1, "second status row", 0x70);
  screen.SetCursor(25, 5);  // a cursor on a row the window lacks stays on its last
  ConsoleRenderer r;
  r.SetRows(24);
  TermSim term;
  struct Step {
    const char* name;
    bool help;
    int shown;  // the model row on the window's last row
  } steps[] = {{"status line", false, 24}, {"key help", true, 25}, {"status again", false, 24}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    screen.SetKeyHelpShown(step.help);
    const std::string out = r.Update(screen);
    EXPECT_EQ(out.find("\x1b[25"), std::string::npos);  // nothing below row 24
    term.Feed(out);
    const ScreenImage seen = term.cells();
    const ScreenImage model = screen.Save();
    for (int row = 1; row <= 23; ++row) {
      EXPECT_TRUE(std::equal(seen.begin() + (row - 1) * 80, seen.begin() + row * 80,
                             model.begin() + (row - 1) * 80))
          << "row " << row;
    }
    EXPECT_TRUE(std::equal(seen.begin() + 23 * 80, seen.begin() + 24 * 80,
                           model.begin() + (step.shown - 1) * 80));
    EXPECT_EQ(term.row(), 24);
    EXPECT_EQ(term.col(), 5);
  }
  EXPECT_EQ(term.cells()[24 * 80], (Cell{' ', 0x07}));  // row 25 never drawn
}

TEST(ConsoleRendererTest, WithoutColourOnlyBoldBlinkAndReverseMarkCells) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0m"},       {0x0F, "\x1b[0;1m"},     {0x70, "\x1b[0;7m"},
      {0x4E, "\x1b[0;1;7m"},   {0xCF, "\x1b[0;1;5;7m"}, {0x86, "\x1b[0;5m"},
      {0x00, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attr));
    EXPECT_EQ(ConsoleRenderer::MonoSgr(c.attr), c.sgr);
  }
  ConsoleScreen screen;
  screen.Write("\x1b[1;33;44mHello \x1b[5;31;42mthere\x1b[0;36;40m \xaf VISA");
  screen.PutText(24, 1, "status", 0x70);
  screen.PutText(24, 1, "1 ", 0x4E);
  ConsoleRenderer r;
  r.SetMonochrome(true);
  const std::string out = r.Update(screen);
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  int seen = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator();
       ++it, ++seen) {
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("0(;1)?(;5)?(;7)?"))) << (*it)[0];
  }
  EXPECT_GE(seen, 4);
}

TEST(ConsoleRendererTest, ForceFullRedrawsAfterTheTerminalWasLent) {
  ConsoleScreen screen;
  screen.Write("\x1b[1;32;40mkept on screen");
  ConsoleRenderer r;
  TermSim term;
  term.Feed(r.Update(screen));
  term.Feed("\x1b[2Jshell output");
  r.ForceFull();
  term.Feed(r.Update(screen));
  ExpectMirrors(term, screen);
}

TEST(ConsoleRendererTest, BeepsRingTheTerminalBell) {
  ConsoleScreen screen;
  ConsoleRenderer r;
  TermSim term;
  term.Feed(r.Update(screen));
  screen.Beep();
  screen.Beep();
  term.Feed(r.Update(screen));
  EXPECT_EQ(term.bells, 1);
  term.Feed(r.Update(screen));
  EXPECT_EQ(term.bells, 1);
}

TEST(ConsoleRendererTest, FarewellLeavesColoursResetAndCursorShown) {
  TermSim term;
  term.cursor_visible = false;
  term.Feed("\x1b[0;5;91;42m" + ConsoleRenderer::Farewell());
  EXPECT_TRUE(term.cursor_visible);
  EXPECT_EQ(term.row(), 25);
  EXPECT_EQ(term.col(), 1);
}

}  // namespace
}  // namespace gatewright
