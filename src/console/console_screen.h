// The sysop's local PC text screen: 80 x 25 cells of (CP437 byte, attribute),
// a cursor with visibility, a current colour and a text window (the rows that
// scroll; 1..23 under the status line). Bytes written through Write() go
// through the interpreter of the ANSI console driver subset; direct cell
// writes (banner, status line) bypass it. The model exists in every run, also
// when no terminal shows it. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wait_sources.h"

namespace gatewright {

class AnsiInterpreter;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // PC attribute: fg bits 0-3, bg bits 4-6, blink bit 7
  bool operator==(const Cell&) const = default;
};

using ScreenImage = std::array<Cell, 80 * 25>;

class ConsoleScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ConsoleScreen();
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  /// Writes bytes as the console device does: ANSI sequences (cursor position
  /// H/f, erase 2J and K, SGR 0/1/5/30-37/40-47, cursor moves) act, CR, LF, BS
  /// and BEL act, every other byte (0x80-0xFF included) is a glyph. Writing the
  /// 80th column moves the cursor to the next row at once, scrolling at the
  /// bottom of the text window. A sequence may be split across calls.
  void Write(std::string_view bytes);

  /// Direct cell write; the cursor does not move.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);
  /// Direct writes of a run of cells from (row, col), cut at column 80.
  void PutText(int row, int col, std::string_view text, uint8_t attr);
  Cell At(int row, int col) const;

  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible) { cursor_visible_ = visible; ++generation_; }
  bool CursorVisible() const { return cursor_visible_; }

  /// Text window (scroll region) rows, inclusive.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  void SetColor(uint8_t attr) { attr_ = attr; }
  uint8_t Color() const { return attr_; }

  /// Clears the text window in the current colour and homes the cursor to its top.
  void ClearWindow();
  /// Clears all 25 rows in the current colour; cursor to (1, 1).
  void ClearAll();
  /// A line end as DOS teletype output: column 1 of the next row, scrolling.
  void LineEnd();
  /// The local speaker; counted so tests can see it.
  void Beep() { ++beeps_; ++generation_; }
  int Beeps() const { return beeps_; }

  /// Rows 24 and 25 hold the sysop key help rather than the status line. A
  /// window of 24 rows shows row 25 in place of row 24 while they do.
  void SetKeyHelpShown(bool shown) {
    if (shown != key_help_) ++generation_;
    key_help_ = shown;
  }
  bool KeyHelpShown() const { return key_help_; }

  /// Copy of all 2000 cells, row by row (the screen save).
  ScreenImage Save() const { return cells_; }

  /// Row as text (CP437 bytes, trailing blanks kept), for tests and dumps.
  std::string RowText(int row) const;
  /// The attributes of a row as two upper-case hex digits per cell (160 characters).
  std::string RowAttrs(int row) const;

  /// Bumped on every change, so a renderer knows when to look.
  uint64_t Generation() const { return generation_; }

  // Operations used by the interpreter.
  void PutGlyph(uint8_t ch);
  void CarriageReturn();
  void LineFeed();
  void Backspace();
  void EraseToEndOfLine();

 private:
  void ScrollUp();
  Cell& CellRef(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }

  ScreenImage cells_{};
  int row_ = 1, col_ = 1;
  int top_ = 1, bottom_ = kRows;
  uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  bool key_help_ = false;
  int beeps_ = 0;
  uint64_t generation_ = 0;
  std::unique_ptr<AnsiInterpreter> interpreter_;
};

/// The terminal that shows the console to the sysop, when one is attached.
class LocalTerminal : public WaitDisplay {
 public:
  /// True while a real terminal mirrors the console.
  virtual bool Attached() const = 0;
  /// A text that only the local screen shows (start-up failures, the fatal
  /// report, "Returning you to DOS"): with no terminal attached it goes to
  /// standard error instead, unless that is the caller's connection.
  virtual void Notice(std::string_view line) = 0;
  /// The sysop's one-line report of a fatal error, for the log that BBS
  /// software keeps of a door's standard error: written there whether or not
  /// a terminal is attached, unless standard error is the caller's connection.
  virtual void Report(std::string_view line) { Notice(line); }
  /// Leaves raw mode for the shell, and takes it again afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
  /// The call ended while the shell runs: the terminal is the shell's now,
  /// so it is let go without a byte written or a mode changed.
  virtual void LeaveToShell() {}
};

}  // namespace gatewright
