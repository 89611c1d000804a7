#include "display/CLRMOL.h"

#include "display/line_clear.h"

namespace gatewright {

void CLRMOL(Door& d, int row, int col, int len, int bg) {
  // The stretch must end by column 80: 10 blanks from column 71 fit.
  if (row < 1 || row > 23 || col < 1 || col > 80 || len < 0 || col + len - 1 > 80) return;
  const std::string colour = ClearColour(d, bg);
  const std::string blanks(static_cast<size_t>(len), ' ');
  if (d.rec.LocalDisplay == -1) {
    // The blanks are laid as cells in the colour just set: written as text,
    // the 80th column would move the cursor on and scroll the text window at
    // row 23, which the caller's screen does not do. The cursor is put back
    // at the end anyway.
    d.screen.SetCursor(row, col);
    d.screen.Write(colour);
    d.screen.PutText(row, col, blanks, d.screen.Color());
  }
  ClearStretchRemote(d, row, col, colour + blanks);
}

}  // namespace gatewright
