#include "display/line_clear.h"

#include "display/DISPLAY.h"

namespace gatewright {

std::string ClearColour(Door& d, int bg) {
  std::string fg_part, bg_part;
  AnsiColor(d, 15, bg, fg_part, bg_part);
  return fg_part + bg_part;
}

void ClearStretchRemote(Door& d, int row, int col, const std::string& clear) {
  // No positioning reaches a terminal without ANSI, so blanks would land
  // wherever its cursor is and the colour sequence would show as text.
  if (d.rec.LocalMode == 0 && d.rec.AnsiOn == -1) {
    DisplayText(d, std::string(), 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    d.comm.ComSend(clear);
  }
  DisplayText(d, std::string(), 0, 0, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
  d.screen.SetCursor(d.CurRow, d.CurCol);
}

}  // namespace gatewright
