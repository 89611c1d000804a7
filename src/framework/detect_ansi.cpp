// DetectAnsi: asks the caller's terminal for its cursor position. The answer
// ESC "[" row ";" column "R" ends the wait as soon as it is complete; a
// terminal that does not answer gets the full two seconds.
#include <string>

#include "display/DISPLAY.h"
#include "framework/caller_escape.h"
#include "framework/startup.h"

namespace tallimar {

namespace {

constexpr int64_t kAnswerWaitMs = 2000;

}  // namespace

void DetectAnsi(Door& d) {
  if (d.rec.LocalMode == 1) {
    d.rec.AnsiOn = -1;
    return;
  }
  d.comm.ComPurge();
  d.comm.ComSend(" ");
  d.comm.ComSend(kEscStr + "[6n");

  int64_t deadline = d.clock.MonotonicMs() + kAnswerWaitMs;
  bool bracket = false;
  bool complete = false;
  int16_t state = kEscNone;
  while (!complete) {
    while (d.comm.ComCharReady()) {
      auto byte = uint8_t(d.comm.ComReadChar());
      if (byte == '[') bracket = true;
      int16_t before = state;
      SwallowCallerByte(state, byte);
      if (before == kEscCsi && state == kEscNone && byte == 'R') {
        complete = true;
        break;
      }
    }
    if (complete || d.clock.MonotonicMs() >= deadline) break;
    d.waiter.WaitUntil(deadline, true);
  }
  if (bracket) {
    d.rec.AnsiOn = -1;
    d.comm.ComPurge();
  }
  // The rest of a report still on its way is swallowed by the input loop.
  d.CallerEscState = complete ? int16_t(kEscNone) : state;
}

}  // namespace tallimar
