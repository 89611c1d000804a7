// Whole-screen clearing on both screens.
#include "display/DISPLAY.h"

namespace gatewright {

namespace {

int NormalBackground(int bg) {
  if (bg >= 32) return 0;
  if (bg >= 24) return bg - 24;
  if (bg >= 16) return bg - 16;
  if (bg >= 8) return bg - 8;
  return bg;
}

}  // namespace

void ClearScreen(Door& d, int& bg) {
  d.CurRow = 1;
  d.CurCol = 1;
  bg = NormalBackground(bg);

  std::string fg_part, bg_part;
  AnsiColor(d, 15, bg, fg_part, bg_part);
  const std::string clear = fg_part + bg_part + kEscStr + "[2J";

  if (d.rec.LocalMode == 0) d.comm.ComSend(d.rec.AnsiOn == -1 ? clear : std::string("\f"));
  if (d.rec.LocalDisplay == -1) {
    d.screen.SetCursor(1, 1);
    d.screen.Write(clear);
    d.screen.LineEnd();
    // The clear also wiped the status rows.
    StatusLine(d);
  }
}

}  // namespace gatewright
