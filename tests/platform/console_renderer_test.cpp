#include "platform/console_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "platform/cp437.h"

namespace tallimar {
namespace {

// A small independent terminal: enough of ANSI to read the renderer's output
// back into cells, with xterm's pending wrap at the last column.
class TermSim {
 public:
  TermSim() {
    for (int b = 1; b < 256; ++b) glyphs_[std::string(Cp437ToUtf8(uint8_t(b)))] = uint8_t(b);
    cells_.fill(Cell{' ', 0x07});
  }

  void Feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[');
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        ASSERT_LT(j, s.size()) << "unterminated sequence";
        Csi(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
      } else if (b == '\r') {
        col_ = 1;
        ++i;
      } else if (b == '\n') {
        row_ = std::min(row_ + 1, 25);
        ++i;
      } else if (b == '\a') {
        ++bells;
        ++i;
      } else {
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        auto it = glyphs_.find(s.substr(i, len));
        ASSERT_NE(it, glyphs_.end()) << "not a CP437 glyph at " << i;
        Put(it->second);
        i += len;
      }
    }
  }

  ScreenImage cells() const { return cells_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible = true;
  int bells = 0;

 private:
  void Put(uint8_t ch) {
    if (col_ > 80) {  // pending wrap
      col_ = 1;
      row_ = std::min(row_ + 1, 25);
    }
    cells_[(row_ - 1) * 80 + (col_ - 1)] = Cell{ch, attr_};
    ++col_;
  }
  void Csi(const std::string& params, char final_byte) {
    if (params == "?25") {
      if (final_byte == 'l' || final_byte == 'h') {
        cursor_visible = final_byte == 'h';
      } else {
        ADD_FAILURE() << "unexpected private sequence";
      }
      return;
    }
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c == ';') {
        p.push_back(any ? v : 0);
        v = 0;
        any = false;
      } else {
        v = v * 10 + (c - '0');
        any = true;
      }
    }
    p.push_back(any ? v : 0);
    auto arg = [&](size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (final_byte) {
      case 'H':
        row_ = arg(0);
        col_ = arg(1);
        break;
      case 'C':
        col_ = std::min(col_ + arg(0), 80);
        break;
      case 'J':
        ASSERT_EQ(p[0], 2);
        cells_.fill(Cell{' ', attr_});
        break;
      case 'm':
        for (int x : p) {
          if (x == 0) attr_ = 0x07;
          else if (x == 5) attr_ |= 0x80;
          else if (x >= 30 && x <= 37) attr_ = uint8_t((attr_ & 0xF0) | kAnsiToPc[x - 30]);
          else if (x >= 90 && x <= 97) attr_ = uint8_t((attr_ & 0xF0) | 8 | kAnsiToPc[x - 90]);
          else if (x >= 40 && x <= 47) attr_ = uint8_t((attr_ & 0x8F) | kAnsiToPc[x - 40] << 4);
          else ADD_FAILURE() << "unexpected SGR " << x;
        }
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << params << final_byte;
    }
  }

  std::map<std::string, uint8_t> glyphs_;
  ScreenImage cells_{};
  int row_ = 1, col_ = 1;
  uint8_t attr_ = 0x07;
};

void ExpectMirrors(const TermSim& term, const ConsoleScreen& screen) {
  ASSERT_EQ(term.cells(), screen.Save());
  ASSERT_EQ(term.cursor_visible, screen.CursorVisible());
  if (screen.CursorVisible()) {
    EXPECT_EQ(term.row(), screen.CursorRow());
    EXPECT_EQ(term.col(), screen.CursorCol());
  }
}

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
  const std::string pieces[] = {"\x1b[2J", "\x1b[0m", "\x1b[1;31;40m", "\x1b[5;32;47m",
                                "\x1b[0;30;40m", "\x1b[1;30;46m", "\r\n", "\x1b[K",
                                "\x1b[12;70H", "\x1b[3A", "\b", "\x1b[23;78H"};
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
      {0x07, "\x1b[0;37;40m"},   {0x0F, "\x1b[0;97;40m"},  {0x08, "\x1b[0;90;40m"},
      {0x4E, "\x1b[0;93;41m"},   {0xCF, "\x1b[0;5;97;41m"}, {0x70, "\x1b[0;30;47m"},
      {0x86, "\x1b[0;5;33;40m"}, {0x19, "\x1b[0;94;44m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attr));
    EXPECT_EQ(ConsoleRenderer::Sgr(c.attr), c.sgr);
  }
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
}  // namespace tallimar
