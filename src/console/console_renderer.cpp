#include "console/console_renderer.h"

#include <algorithm>

#include "text/cp437.h"

namespace gatewright {

namespace {

// PC palette order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI colour order.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kRows = ConsoleScreen::kRows;
constexpr int kCols = ConsoleScreen::kCols;

const Cell& CellAt(const ScreenImage& cells, int row, int col) {
  return cells[(row - 1) * kCols + (col - 1)];
}

}  // namespace

std::string ConsoleRenderer::Sgr(uint8_t attr) {
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  const int fg = attr & 0x0F;
  s += std::to_string((fg & 8 ? 90 : 30) + kPcToAnsi[fg & 7]);
  s += ";";
  s += std::to_string(40 + kPcToAnsi[(attr >> 4) & 7]);
  s += "m";
  return s;
}

std::string ConsoleRenderer::MonoSgr(uint8_t attr) {
  std::string s = "\x1b[0";
  if (attr & 0x08) s += ";1";
  if (attr & 0x80) s += ";5";
  if (attr & 0x70) s += ";7";  // the status bars, the banner: marked, not coloured
  s += "m";
  return s;
}

void ConsoleRenderer::SetRows(int rows) {
  rows_ = rows < kRows ? kRows - 1 : kRows;
  full_ = true;
}

void ConsoleRenderer::SetMonochrome(bool on) {
  mono_ = on;
  full_ = true;
}

ScreenImage ConsoleRenderer::View(const ConsoleScreen& screen) const {
  ScreenImage cells = screen.Save();
  if (rows_ < kRows && screen.KeyHelpShown()) {
    std::copy_n(cells.begin() + (kRows - 1) * kCols, kCols, cells.begin() + (kRows - 2) * kCols);
  }
  return cells;
}

std::string ConsoleRenderer::Farewell() {
  return "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
}

void ConsoleRenderer::MoveTo(std::string& out, const ScreenImage& cells, int row, int col) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ > 0 && col > col_) {
    const int gap = col - col_;
    // Reprinting a few unchanged cells of the colour in force is shorter than
    // an escape sequence.
    bool reprint = gap <= 3;
    for (int c = col_; reprint && c < col; ++c) {
      reprint =
          CellAt(cells, row, c).attr == attr_ && CellAt(drawn_, row, c) == CellAt(cells, row, c);
    }
    if (reprint) {
      for (int c = col_; c < col; ++c) out += Cp437ToUtf8(CellAt(cells, row, c).ch);
    } else {
      out += "\x1b[" + std::to_string(gap) + "C";
    }
  } else if (col == 1) {
    out += "\x1b[" + std::to_string(row) + "H";
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  row_ = row;
  col_ = col;
}

void ConsoleRenderer::DrawCell(std::string& out, const Cell& cell, int row, int col) {
  if (cell.attr != attr_) {
    out += mono_ ? MonoSgr(cell.attr) : Sgr(cell.attr);
    attr_ = cell.attr;
  }
  out += Cp437ToUtf8(cell.ch);
  drawn_[(row - 1) * kCols + (col - 1)] = cell;
  // After the last column a terminal holds a pending wrap; where the cursor
  // really is then differs between terminals, so it counts as unknown.
  col_ = col == kCols ? 0 : col + 1;
  if (col_ == 0) row_ = 0;
}

std::string ConsoleRenderer::Update(const ConsoleScreen& screen) {
  if (!full_ && screen.Generation() == generation_) return "";
  generation_ = screen.Generation();
  const ScreenImage cells = View(screen);
  std::string out;
  if (screen.Beeps() != beeps_) {
    // The local speaker: one bell for however many came since the last look.
    if (screen.Beeps() > beeps_ && !full_) out += "\a";
    beeps_ = screen.Beeps();
  }
  const bool full = full_;
  if (full) {
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    attr_ = -1;
    row_ = col_ = 1;
    cursor_shown_ = 0;
    full_ = false;
  }
  bool hidden_for_drawing = false;
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = CellAt(cells, r, c);
      if (!full && cell == CellAt(drawn_, r, c)) continue;
      if (cursor_shown_ != 0 && !hidden_for_drawing) {
        out += "\x1b[?25l";  // no cursor flying over the screen while it is drawn
        cursor_shown_ = 0;
        hidden_for_drawing = true;
      }
      MoveTo(out, cells, r, c);
      DrawCell(out, cell, r, c);
    }
  }
  if (screen.CursorVisible()) {
    MoveTo(out, cells, std::min(screen.CursorRow(), rows_), screen.CursorCol());
    if (cursor_shown_ != 1) {
      out += "\x1b[?25h";
      cursor_shown_ = 1;
    }
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  return out;
}

}  // namespace gatewright
