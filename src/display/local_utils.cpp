// Small routines on the local screen and the system.
#include "display/local_utils.h"

#include <string>

#include "display/big_font.h"
#include "platform/debug_log.h"
#include "text/dos_error.h"

namespace gatewright {

void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col, int attr) {
  if (text.empty()) return;
  const uint8_t ch = fill.empty() ? 219 : static_cast<uint8_t>(fill.front());
  row &= 0xFF;
  col &= 0xFF;
  const auto a = static_cast<uint8_t>(attr & 0xFF);
  for (int r = 0; r < 8; ++r) {
    int x = col;
    for (char c : text) {
      const uint8_t bits = BigGlyph(static_cast<uint8_t>(c))[r];
      for (int b = 0; b < 8; ++b) {
        // Clear bits leave what is on the screen.
        if (bits & (0x80 >> b)) d.screen.PutCell(row + r, x + b, ch, a);
      }
      x += 8;
    }
  }
}

void LocalBackspace(Door& d, int16_t& row, int16_t& col) {
  int r = d.screen.CursorRow(), c = d.screen.CursorCol();
  if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = ConsoleScreen::kCols;
  }
  // As the PC's teletype output: the blank keeps the cell's colour and the
  // cursor moves one on; the caller puts it back on the blanked cell.
  d.screen.PutCell(r, c, ' ', d.screen.At(r, c).attr);
  if (c < ConsoleScreen::kCols) {
    d.screen.SetCursor(r, c + 1);
  } else {
    d.screen.SetCursor(r + 1, 1);
  }
  row = static_cast<int16_t>(r);
  col = static_cast<int16_t>(c);
}

int PackAttr(int fg, int bg) { return (fg & 16) * 8 | (bg & 15) * 16 | (fg & 15); }

void UnpackAttr(int& fg, int& bg, int attr) {
  fg = (attr & 15) + ((attr & 128) != 0 ? 16 : 0);
  bg = (attr / 16) & 7;
}

void WaitSeconds(Door& d, int n) {
  // A negative count waits no more than 0 does.
  if (n <= 0) return;
  const int64_t deadline = d.clock.MonotonicMs() + int64_t{n} * 1000;
  while (d.clock.MonotonicMs() < deadline) {
    // A hang-up takes the carrier-loss path here; once the door is already
    // ending nobody is left on the line to wait for, also when the call
    // ended before this wait began.
    d.comm.PollCarrier();
    if (d.comm.ComCarrierLost() != 0) return;
    d.waiter.WaitUntil(deadline, false);
  }
}

namespace {

constexpr int64_t kLastScreenHoldMs = 3000;
// The bytes taken with a caller's key at most: the rest of its sequence (an
// arrow key's ESC [ A) comes with it and must not reach the board either.
constexpr int kKeyBytes = 8;

enum class WaitEnd { kTime, kCall, kCallerKey, kSysopKey };

const char* EndedBy(WaitEnd end) {
  switch (end) {
    case WaitEnd::kCall:
      return "the end of the call";
    case WaitEnd::kCallerKey:
      return "the caller's key";
    case WaitEnd::kSysopKey:
      return "the sysop's key";
    case WaitEnd::kTime:
      break;
  }
  return "its time";
}

// Waits until `until` for a key of the caller or the sysop, or the end of
// the call. The key is taken, so it is not the board's next command.
WaitEnd WaitForKey(Door& d, int64_t until) {
  while (d.clock.MonotonicMs() < until) {
    d.comm.PollCarrier();
    if (d.comm.ComCarrierLost() != 0) return WaitEnd::kCall;
    if (d.comm.IsOpen() && d.comm.ComCharReady() != 0) {
      d.comm.ComReadChar();
      for (int n = 1; n < kKeyBytes && d.comm.ComCharReady() != 0; ++n) d.comm.ComReadChar();
      return WaitEnd::kCallerKey;
    }
    if (!d.keyboard.ReadKey().empty()) return WaitEnd::kSysopKey;
    d.waiter.WaitUntil(until, true);
  }
  return WaitEnd::kTime;
}

}  // namespace

namespace {

// A closing notice is ended by a key typed after it was out, never by one
// typed before (the Enter of a board's menu passed on to the door): what
// waits on the line while the notice still waits to be sent goes, so no key
// typed once it is on the screen can be among them.
void DropKeysTypedBefore(Door& d) {
  if (d.rec.LocalMode != 0 || !d.comm.IsOpen()) return;
  try {
    d.comm.ComPurge();
  } catch (const DosError&) {
    // A line that fails here is the hang-up the waits after it notice.
  }
}

}  // namespace

void MarkLastScreen(Door& d) {
  DropKeysTypedBefore(d);
  d.comm.Flush();
  d.LastScreenMono = d.clock.MonotonicMs();
}

void HoldLastScreen(Door& d) {
  if (d.LastScreenMono < 0) return;
  // Counted from when it was shown: the write-back between counts too.
  const int64_t from = d.LastScreenMono;
  d.LastScreenMono = -1;
  // In a local run the console is the caller; otherwise a line must carry it.
  if (!d.comm.IsOpen() && !d.LocalSwitch) return;
  if (d.LastScreenDismissed) return;
  const WaitEnd end = WaitForKey(d, from + kLastScreenHoldMs);
  d.log.Write("the last screen held " + std::to_string(d.clock.MonotonicMs() - from) +
              " ms, ended by " + EndedBy(end));
}

void PauseAfterLastScreen(Door& d, int n) {
  if (n <= 0 || d.LastScreenDismissed) return;
  // A last screen marked was sent then, its keys typed before dropped: a key
  // typed since ends this pause.
  if (d.LastScreenMono < 0) DropKeysTypedBefore(d);
  const int64_t from = d.clock.MonotonicMs();
  const WaitEnd end = WaitForKey(d, from + int64_t{n} * 1000);
  if (end != WaitEnd::kCallerKey && end != WaitEnd::kSysopKey) return;
  d.LastScreenDismissed = true;
  d.log.Write("a pause of " + std::to_string(n) + " s after the last screen ended after " +
              std::to_string(d.clock.MonotonicMs() - from) + " ms by " + EndedBy(end));
}

void DosVersion(Door& d, int16_t& major, int16_t& minor) {
  auto [ma, mi] = d.env.DosVersion();
  if (ma == 0) {
    major = 1;
    minor = 0;
  } else {
    major = static_cast<int16_t>(ma);
    minor = static_cast<int16_t>(mi);
  }
}

}  // namespace gatewright
