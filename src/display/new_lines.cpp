// Line ends on both screens, keeping CurRow inside the door's 23 rows.
#include "display/DISPLAY.h"

namespace gatewright {

void NewLines(Door& d, int count) {
  for (int i = 0; i < count; ++i) {
    if (d.rec.LocalMode == 0) d.comm.ComSend(kCrLf);
    if (d.rec.LocalDisplay == -1) d.screen.LineEnd();
    ++d.CurRow;
    if (d.CurRow > 23) {
      d.CurRow = 23;
      // On the last row the caller gets a second line end, except after an
      // answer that was a bare Enter. It goes to the kit whatever LocalMode
      // says; with no port open the kit drops it.
      if (d.InputText != "\r") d.comm.ComSend(kCrLf);
    }
  }
  if (count >= 1) d.CurCol = 1;
}

}  // namespace gatewright
