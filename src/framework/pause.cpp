// The pause prompt: drawn on the last row of the output window for an ANSI
// caller and wiped again, or printed as a line for a caller without ANSI.
#include "framework/pause.h"

#include <string>

#include "display/CLREOL.h"
#include "display/DISPLAY.h"
#include "framework/input.h"

namespace gatewright {

void PressEnter(Door& d) {
  bool ansi = d.rec.AnsiOn == -1;
  // Kept before row 23 is wiped: with a caller connected the wipe moves the
  // output position to row 23, and the output goes on where it was.
  int16_t keptRow = d.CurRow, keptCol = d.CurCol;
  if (d.CurRow == 23) {
    NewLines(d, 1);
  } else {
    CLREOL(d, 23, 1, 0);
  }
  if (ansi) {
    DisplayText(d, std::string(" Press (%}ENTER}) to Continue "), 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (d.CurRow < 23) NewLines(d, 1);
    DisplayText(d, std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 1, 0, 0,
                0);
  }
  GetInput(d, 1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0, {.noLineEnd = true});
  // Any key passes the pause, which asks nothing: no Enter after it is its own.
  d.EnterOwedToAnswer = false;
  if (ansi) {
    CLREOL(d, 23, 1, 0);
    d.CurRow = keptRow;
    d.CurCol = keptCol;
  }
}

}  // namespace gatewright
