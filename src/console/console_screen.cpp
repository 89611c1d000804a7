// The cell model of the local screen. Coordinates count from 1; the cursor is
// kept inside the 80 x 25 screen at all times.
#include "console/console_screen.h"

#include <algorithm>

#include "console/ansi_interpreter.h"

namespace gatewright {

ConsoleScreen::ConsoleScreen() : interpreter_(std::make_unique<AnsiInterpreter>(*this)) {}

ConsoleScreen::~ConsoleScreen() = default;

void ConsoleScreen::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  interpreter_->Feed(bytes);
  ++generation_;
}

void ConsoleScreen::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  CellRef(row, col) = Cell{ch, attr};
  ++generation_;
}

void ConsoleScreen::PutText(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (char c : text) {
    if (col > kCols) break;
    if (col >= 1) CellRef(row, col) = Cell{static_cast<uint8_t>(c), attr};
    ++col;
  }
  ++generation_;
}

Cell ConsoleScreen::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[(row - 1) * kCols + (col - 1)];
}

void ConsoleScreen::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  ++generation_;
}

void ConsoleScreen::SetWindow(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  bottom_ = std::clamp(bottom, top_, kRows);
}

void ConsoleScreen::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) CellRef(r, c) = Cell{' ', attr_};
  }
  row_ = top_;
  col_ = 1;
  ++generation_;
}

void ConsoleScreen::ClearAll() {
  cells_.fill(Cell{' ', attr_});
  row_ = 1;
  col_ = 1;
  ++generation_;
}

void ConsoleScreen::LineEnd() {
  CarriageReturn();
  LineFeed();
}

void ConsoleScreen::PutGlyph(uint8_t ch) {
  CellRef(row_, col_) = Cell{ch, attr_};
  // The PC console wraps as soon as the last column is written, not when the
  // next glyph arrives.
  if (col_ == kCols) {
    col_ = 1;
    LineFeed();
  } else {
    ++col_;
  }
  ++generation_;
}

void ConsoleScreen::CarriageReturn() {
  col_ = 1;
  ++generation_;
}

void ConsoleScreen::LineFeed() {
  if (row_ == bottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    // Below the window (the status rows) the cursor stops at row 25 rather
    // than scrolling the window from outside it.
    ++row_;
  }
  ++generation_;
}

void ConsoleScreen::Backspace() {
  if (col_ > 1) --col_;
  ++generation_;
}

void ConsoleScreen::EraseToEndOfLine() {
  for (int c = col_; c <= kCols; ++c) CellRef(row_, c) = Cell{' ', attr_};
  ++generation_;
}

void ConsoleScreen::ScrollUp() {
  auto first = cells_.begin() + (top_ - 1) * kCols;
  auto last = cells_.begin() + bottom_ * kCols;
  std::copy(first + kCols, last, first);
  std::fill(last - kCols, last, Cell{' ', attr_});
  ++generation_;
}

std::string ConsoleScreen::RowText(int row) const {
  std::string out;
  if (row < 1 || row > kRows) return out;
  out.reserve(kCols);
  for (int c = 1; c <= kCols; ++c) out.push_back(static_cast<char>(At(row, c).ch));
  return out;
}

std::string ConsoleScreen::RowAttrs(int row) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (row < 1 || row > kRows) return out;
  out.reserve(2 * kCols);
  for (int c = 1; c <= kCols; ++c) {
    uint8_t a = At(row, c).attr;
    out.push_back(kHex[a >> 4]);
    out.push_back(kHex[a & 0x0F]);
  }
  return out;
}

}  // namespace gatewright
