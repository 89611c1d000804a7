#include "display/CLREOL.h"

#include "display/line_clear.h"

namespace gatewright {

void CLREOL(Door& d, int row, int col, int bg) {
  // Rows 24 and 25 are the status line's.
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  const std::string clear = ClearColour(d, bg) + kEscStr + "[0K";
  if (d.rec.LocalDisplay == -1) {
    // No line end after it: that only moved the cursor, which is put back at
    // the end, and on row 23 it would scroll the local text window.
    d.screen.SetCursor(row, col);
    d.screen.Write(clear);
  }
  ClearStretchRemote(d, row, col, clear);
}

}  // namespace gatewright
