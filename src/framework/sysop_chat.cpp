// SysopChat: the sysop and the caller type into the same lines on both
// screens. The minutes of the chat are given back to the caller; they are
// the minute boundaries of the clock crossed during the chat, counted on the
// monotonic clock so that midnight or a clock change does not matter.
#include <string>

#include "display/DISPLAY.h"
#include "framework/input.h"
#include "framework/pause.h"
#include "framework/sysop.h"

namespace gatewright {

namespace {

// Milliseconds past the wall clock's current minute.
int64_t MsIntoMinute(Door& d) {
  const ClockTime now = d.clock.Now();
  return int64_t(now.second) * 1000 + now.millisecond;
}

}  // namespace

void SysopChat(Door& d) {
  int16_t keptDisplay = d.rec.LocalDisplay;
  d.rec.LocalDisplay = -1;
  SysopBreak taken(d);

  ClearScreen(d);
  DisplayText(d, "Sysop CHAT active at " + d.clock.TimeText().substr(0, 5), 15, 0, 0, 0, d.CurRow,
              d.CurCol, 1, 0, 0, 0);
  int64_t startMono = d.clock.MonotonicMs();
  int64_t startIntoMinute = MsIntoMinute(d);
  d.ChatActive = 1;
  d.CurRow = 3;
  d.CurCol = 1;
  // The chat ends with the console that opened it: a detach (the attach
  // program ended, its socket closed) ends it as the sysop's ESC does.
  const bool console = d.terminal.Attached();
  for (;;) {
    d.screen.SetCursor(d.CurRow, d.CurCol);
    if (d.InputText == kEscStr || (console && !d.terminal.Attached())) break;
    GetInput(d, 0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
  }
  d.InputText.clear();
  NewLines(d, 2);
  DisplayText(d, "Sysop CHAT ended at " + d.clock.TimeText().substr(0, 5), 15, 0, 0, 0, d.CurRow,
              d.CurCol, 1, 0, 0, 0);
  int64_t minutes = (startIntoMinute + d.clock.MonotonicMs() - startMono) / 60000;
  d.rec.TimeAdjustMinutes = int16_t(d.rec.TimeAdjustMinutes - minutes);
  StatusLine(d);
  d.ChatActive = 0;

  d.rec.LocalDisplay = keptDisplay;
  if (keptDisplay == 0) {
    d.screen.SetColor(0x07);
    d.screen.SetWindow(1, 25);
    d.screen.ClearAll();
  }
  taken.Resume(d);
}

}  // namespace gatewright
