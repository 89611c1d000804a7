// The watches of the input loop. Idle time is measured on the monotonic clock
// from the last key, so it also counts across midnight. The port refresh never
// closes the connection: it re-applies a serial device's settings and then
// tests the carrier.
#include "framework/watches.h"

#include <algorithm>
#include <string>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "framework/exit.h"
#include "framework/input.h"

namespace gatewright {

namespace {

constexpr int kDefaultKeyboardTimeout = 300;

struct Window {
  int from, to;  // idle seconds, both included
};
constexpr Window kRefreshWindows[] = {{50, 55}, {110, 115}};

int64_t IdleMs(Door& d) { return d.clock.MonotonicMs() - d.LastKeyMono; }

void RefreshPort(Door& d) {
  int64_t now = d.clock.MonotonicMs();
  if (d.LastRefreshMono >= 0 && now - d.LastRefreshMono < 1000) return;
  d.LastRefreshMono = now;
  d.comm.EnableCarrierCallback(false);
  d.comm.Refresh();
  if (d.comm.ComCarrierLost()) OnCarrierLost(d);
  ArmCarrierWatch(d);
}

}  // namespace

std::string KeyboardTimeoutMessage(int seconds) {
  int minutes = seconds / 60;
  int hundredths = seconds % 60 * 100 / 60;
  std::string frac = std::to_string(hundredths);
  if (hundredths >= 1 && hundredths <= 9) frac = "0" + frac;
  return "Keyboard timeout after " + std::to_string(minutes) + "." + frac + " minutes . . .";
}

void CheckTimeouts(Door& d) {
  int64_t idle = IdleMs(d) / 1000;
  if (d.KeyboardTimeoutSecs < 60) d.KeyboardTimeoutSecs = kDefaultKeyboardTimeout;

  if (d.KeyboardTimeoutSecs < idle) {
    NewLines(d, 2);
    DisplayText(d, KeyboardTimeoutMessage(d.KeyboardTimeoutSecs), 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    WaitSeconds(d, 3);
    ExitDoor(d, "Y");
  }
  if (d.rec.TimeLeft < 2) {
    NewLines(d, 1);
    DisplayText(d, std::string("Sorry, but your time has expired!"), 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    ExitDoor(d, "Y");
  }
  d.screen.SetCursor(d.CurRow, d.CurCol);

  if (d.rec.LocalMode != 0) return;
  for (const Window& w : kRefreshWindows) {
    if (idle >= w.from && idle <= w.to) RefreshPort(d);
  }
}

int64_t NextWatchDeadline(Door& d) {
  int64_t base = d.LastKeyMono;
  int timeout = d.KeyboardTimeoutSecs < 60 ? kDefaultKeyboardTimeout : d.KeyboardTimeoutSecs;
  int64_t deadline = base + (int64_t(timeout) + 1) * 1000;
  if (d.rec.LocalMode == 0) {
    int64_t now = d.clock.MonotonicMs();
    for (const Window& w : kRefreshWindows) {
      int64_t open = base + int64_t(w.from) * 1000;
      if (open > now) deadline = std::min(deadline, open);
    }
  }
  return deadline;
}

void ArmCarrierWatch(Door& d) {
  d.comm.SetCarrierCallback([&d] { OnCarrierLost(d); });
  d.comm.EnableCarrierCallback(true);
}

void OnCarrierLost(Door& d) {
  // Whatever reached here, the kit's callback must not come back while the
  // screens are cleared for the message.
  d.comm.EnableCarrierCallback(false);
  if (d.rec.LocalDisplay == -1) {
    ClearScreen(d);
    d.screen.SetColor(uint8_t(PackAttr(12, 0)));
    d.screen.SetCursor(10, 20);
    d.screen.Write("Carrier lost ...");
    d.screen.SetColor(uint8_t(PackAttr(11, 0)));
    d.screen.Write(" Loading " + d.rec.BbsDisplayName);
    d.screen.LineEnd();
  }
  ExitDoor(d, "N");
}

}  // namespace gatewright
