// Mirrors the ConsoleScreen model onto an ANSI terminal. It remembers what it
// last drew and emits only the cells that changed, with the cheapest cursor
// move it knows, CP437 glyphs as UTF-8 and PC attributes as SGR (blink kept,
// bright foregrounds as the 90-97 colours so dark grey never draws black).
// It produces bytes only; the owner writes them in one go. In a window of 24
// rows the caller's rows 1..23 stay whole and the last row shows one status
// row: the status line's first, or the key help's second while that is up.
// Without colour (NO_COLOR) attributes become bold (a bright foreground),
// blink and reverse video (a background other than black) alone.
#pragma once

#include <cstdint>
#include <string>

#include "console/console_screen.h"

namespace gatewright {

class ConsoleRenderer {
 public:
  /// The bytes that bring the terminal from what was drawn to `screen`; empty
  /// when nothing changed. The first call (and the first after ForceFull)
  /// clears the terminal and draws every cell.
  std::string Update(const ConsoleScreen& screen);
  /// The next Update draws the whole screen again (the terminal was used by
  /// someone else meanwhile, or is in an unknown state).
  void ForceFull() { full_ = true; }
  /// Bytes that leave the terminal usable after the door: colours reset,
  /// cursor shown, on a fresh line below the 25 rows.
  static std::string Farewell();
  /// SGR sequence for a PC attribute.
  static std::string Sgr(uint8_t attr);
  /// The same without colour parameters.
  static std::string MonoSgr(uint8_t attr);

  /// The window's rows: 25 (or more), or 24. The next Update draws all.
  void SetRows(int rows);
  /// Draws without colour codes; the next Update draws all.
  void SetMonochrome(bool on);

 private:
  void MoveTo(std::string& out, const ScreenImage& cells, int row, int col);
  void DrawCell(std::string& out, const Cell& cell, int row, int col);
  /// What the window shows: the model, with the status row it has room for.
  ScreenImage View(const ConsoleScreen& screen) const;

  ScreenImage drawn_{};
  int rows_ = ConsoleScreen::kRows;
  bool mono_ = false;
  bool full_ = true;
  uint64_t generation_ = 0;
  int attr_ = -1;          // SGR in force on the terminal, -1 unknown
  int row_ = 0, col_ = 0;  // terminal cursor, 0 when unknown
  int cursor_shown_ = -1;  // -1 unknown
  int beeps_ = 0;
};

}  // namespace gatewright
