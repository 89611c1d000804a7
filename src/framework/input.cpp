// GetInput: the one routine through which the door reads. Each pass runs the
// watches, refreshes the status line once per half-minute, tests the carrier,
// takes one byte from the caller and one key from the local keyboard, and
// then waits on the waiter until something arrives or the next deadline
// (the clock's next half-minute, the question's time-out, a key sequence, a
// watch). While a send is held up by a caller who reads nothing, the kit
// comes back here through WaitForCallerLine.
#include "framework/input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "framework/caller_escape.h"
#include "framework/sysop_keys.h"
#include "framework/watches.h"
#include "text/cp437.h"

namespace tallimar {

namespace {

// Screen lines an entry may wrap over; after that the echo stays at column 80.
constexpr size_t kMaxWrappedLines = 20;

struct Entry {
  std::vector<std::string> wrapped;
  size_t wrappedLen = 0;
  int16_t startCol = 1;
  bool full = false;  // a line of no set length reached its end (the bell rang)

  size_t Length(const Door& d) const { return d.InputText.size() + wrappedLen; }
};

bool IsSingle(const std::string& key, char c) { return key.size() == 1 && key[0] == c; }
bool IsPrintable(const std::string& key) {
  return key.size() == 1 && uint8_t(key[0]) >= 32;
}
bool IsEnter(const std::string& key) {
  return IsSingle(key, '\r') || IsSingle(key, '\n');
}
// A printable key the line may hold: ASCII, or a letter of the code page's
// high half (a UTF-8 caller's letters arrive as those bytes too).
bool IsTakeable(const std::string& key) {
  return uint8_t(key[0]) < 0x80 || Cp437TypedLetter(uint8_t(key[0]));
}

// The first key typed after an answer that ended by being full. An Enter
// (CR, LF, or the CR of CR LF, whose LF no line takes) is that answer's own
// and is taken out of the pass; any other key typed ends the claim.
// Separators passed over and the sysop's function keys are not typing.
void SettleOwedEnter(Door& d, std::string& callerKey, std::string& localKey,
                     std::string_view skipped) {
  auto typing = [&](const std::string& key) {
    if (key.size() != 1) return false;
    const auto b = uint8_t(key[0]);
    if (b == '\b' || b == '\r' || b == '\n') return true;
    return b >= 32 && skipped.find(key[0]) == std::string_view::npos;
  };
  if (!typing(callerKey) && !typing(localKey)) return;
  d.EnterOwedToAnswer = false;
  if (IsEnter(callerKey)) callerKey.clear();
  if (IsEnter(localKey)) localKey.clear();
}

void NormalEnd(Door& d, Entry& e) {
  if (d.NoLineEndOnce == 1) {
    d.NoLineEndOnce = 0;
  } else {
    NewLines(d, 1);
  }
  if (!e.wrapped.empty()) {
    std::string joined;
    for (const std::string& w : e.wrapped) joined += w;
    d.InputText = joined + d.InputText;
  }
}

void Backspace(Door& d, Entry& e) {
  if (!d.InputText.empty()) {
    if (d.rec.LocalDisplay == -1) {
      LocalBackspace(d, d.CurRow, d.CurCol);
    } else if (d.CurCol > 1) {
      --d.CurCol;
    } else {
      d.CurCol = 80;
      --d.CurRow;
    }
    if (d.rec.LocalMode == 0) d.comm.ComSend(kBsStr + kEraseStr + kBsStr);
    d.InputText.pop_back();
    d.screen.SetCursor(d.CurRow, d.CurCol);
  }
  if (d.InputText.empty() && !e.wrapped.empty()) {
    // Back into the previous screen line, just after the blank it broke at.
    d.InputText = e.wrapped.back();
    int len = int(d.InputText.size());
    d.CurCol = int16_t(e.wrapped.size() == 1 ? len + e.startCol : len + 1);
    --d.CurRow;
    DisplayText(d, std::string(), 15, 0, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
    e.wrapped.pop_back();
    e.wrappedLen = 0;
    for (const std::string& w : e.wrapped) e.wrappedLen += w.size();
  }
}

void WordWrap(Door& d, Entry& e, int echoFg, int echoBg) {
  if (d.CurCol < 80 || e.wrapped.size() >= kMaxWrappedLines) return;
  std::string& line = d.InputText;
  size_t blank = line.rfind(' ');
  if (blank == std::string::npos) return;
  size_t i = blank + 1;  // length up to and including the blank
  size_t len = line.size();
  std::string tail = line.substr(i);
  e.wrapped.push_back(line.substr(0, i));
  e.wrappedLen += i;
  d.CurCol = int16_t(d.CurCol - int(len) + int(i));
  d.SkipCodes = 1;
  DisplayText(d, std::string(len - i, ' '), echoFg, echoBg, 0, 0, d.CurRow, d.CurCol, 1, 0, 0, 0);
  d.SkipCodes = 1;
  DisplayText(d, tail, echoFg, echoBg, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
  line = tail;
}

// A printable character from either keyboard. True when it ends the call.
bool TakeCharacter(Door& d, Entry& e, char c, int maxLen, int echoFg, int echoBg,
                   int autoReturn, int echo) {
  d.LastKeyTime = SecondsOfDay(d);
  d.LastKeyMono = d.clock.MonotonicMs();
  d.SkipCodes = 1;
  // An entry of no set length (the chat's line) is full once its echo has
  // reached the last column with no blank left to wrap at, or after its
  // last wrapped line: from then on the line no longer grows, and the keys
  // that follow cost one bell in all, so a paste gets nothing more back
  // however long it is.
  if (maxLen == 0 && d.CurCol >= 80 &&
      (e.wrapped.size() >= kMaxWrappedLines || d.InputText.find(' ') == std::string::npos)) {
    if (!e.full) DisplayText(d, std::string(), 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    e.full = true;
    d.SkipCodes = 0;
    return false;
  }
  // Full with auto-return only when the line started full (InputEdit::initial).
  if (maxLen > 0 && e.Length(d) >= size_t(maxLen)) {
    DisplayText(d, std::string(), 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);  // the bell alone
    d.SkipCodes = 0;
    return false;
  }
  if (echo == 1) DisplayText(d, std::string(1, c), echoFg, echoBg, 0, 0, 0, 0, 0, 0, 0, 0);
  d.SkipCodes = 0;
  d.InputText.push_back(c);
  WordWrap(d, e, echoFg, echoBg);
  return maxLen > 0 && e.Length(d) >= size_t(maxLen) && autoReturn == 1;
}

// The caller's byte of this pass: "" when none, DEL read as backspace, and
// escape sequences swallowed whole.
std::string CallerKey(Door& d) {
  if (!d.comm.ComCharReady()) return "";
  auto byte = uint8_t(d.comm.ComReadChar());
  if (byte == 0) return "";
  if (SwallowCallerByte(d.CallerEscState, byte)) return "";
  if (byte == 127) byte = 8;
  return std::string(1, char(byte));
}

// The status line is drawn again at each half-minute of the clock (so its
// minute is always the clock's), the watches and the question have their own
// deadlines, and a lone ESC on the console is resolved on its own: the door
// sleeps until the earliest of these and is woken at once for anything else.
int64_t NextDeadline(Door& d, int64_t startMono, int64_t timeoutSecs) {
  int64_t now = d.clock.MonotonicMs();
  int64_t deadline = now + MsToNextHalfMinute(d);
  if (timeoutSecs != 0) deadline = std::min(deadline, startMono + (timeoutSecs + 1) * 1000);
  int64_t key = d.keyboard.PendingDeadlineMs();
  if (key >= 0) deadline = std::min(deadline, key);
  deadline = std::min(deadline, NextWatchDeadline(d));
  return std::max(deadline, now + 1);
}

// The status line of one pass: drawn once as the clock enters a half-minute.
void RefreshAtHalfMinute(Door& d, bool& mark) {
  if (SecondsOfDay(d) % 30 == 0) {
    if (!mark) StatusLine(d);
    mark = true;
  } else {
    mark = false;
  }
}

// Keys the sysop may use while the caller's line takes nothing: those that
// stay on the console. The shell and chat would talk to the stuck caller.
bool UsableWhileBlocked(int code) {
  return code != kKeyF5 && code != kKeyF10 && code != kKeyEsc;
}

}  // namespace

int64_t MsToNextHalfMinute(Door& d) {
  const ClockTime now = d.clock.Now();
  int32_t into = now.SecondOfDay() % 30;
  return int64_t(30 - into) * 1000 - now.millisecond;
}

void DropTypedAhead(Door& d) {
  if (d.rec.LocalMode == 0) {
    // An Enter owed to the last answer may be among the keys dropped.
    if (d.comm.ComCharReady()) d.EnterOwedToAnswer = false;
    d.comm.ComPurge();
  }
}

void WaitForCallerLine(Door& d) {
  // The line has taken nothing for a while: this is a pass of the input loop
  // without the caller's keys, so the time-outs run on (the time blocked is
  // idle) and the sysop's console keys act.
  CheckTimeouts(d, d.LastKeyTime);
  RefreshAtHalfMinute(d, d.BlockedRefreshMark);
  std::string key = d.keyboard.ReadKey();
  if (!key.empty()) {
    const int code = KeyCodeOf(key);
    if (UsableWhileBlocked(code)) {
      d.LastKeyTime = SecondsOfDay(d);
      d.LastKeyMono = d.clock.MonotonicMs();
      DispatchSysopKey(d, code);
    }
    return;  // more keys may be right behind this one
  }
  // No question's own time-out here: the one held up is not being asked.
  d.waiter.WaitForLine(NextDeadline(d, 0, 0));
  d.comm.PollCarrier();
}

int32_t SecondsOfDay(Door& d) { return d.clock.Now().SecondOfDay(); }

int KeyCodeOf(std::string_view key) {
  int first = key.size() > 0 ? uint8_t(key[0]) : 0;
  int second = key.size() > 1 ? uint8_t(key[1]) : 0;
  return first + 256 * second;
}

void GetInput(Door& d, int maxLen, int timeout, int echoFg, int echoBg, int autoReturn,
              const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo,
              const InputEdit& edit) {
  d.InputText.assign(edit.initial);
  d.InputBackedOut = false;
  const int64_t startMono = d.clock.MonotonicMs();
  // A question asked again because its own time-out ran out is no sign of
  // life: the idle clock runs on, so the keyboard time-out still lets a
  // caller who walked away go.
  if (!d.AskedAfterTimeOut) {
    d.LastKeyTime = SecondsOfDay(d);
    d.LastKeyMono = startMono;
  }
  d.AskedAfterTimeOut = false;
  const int64_t timeoutSecs = std::llabs(int64_t(timeout));
  Entry e;
  e.startCol = d.CurCol;
  DisplayText(d, prompt, promptFg, promptBg, 0, 0, row, col, 0, 0, 0, 1);

  bool refreshMark = false;
  for (;;) {
    CheckTimeouts(d, d.LastKeyTime);

    RefreshAtHalfMinute(d, refreshMark);

    std::string callerKey;
    // In a local run the kit reports the console's hang-up and the signals
    // that end the call.
    if (d.comm.ComCarrierLost()) OnCarrierLost(d);
    if (d.rec.LocalMode == 0) callerKey = CallerKey(d);
    std::string localKey = d.keyboard.ReadKey();
    const bool anyKey = !callerKey.empty() || !localKey.empty();

    // The keys as the line sees them; the sysop's key is dispatched as read.
    std::string lineCaller = callerKey;
    std::string lineLocal = localKey;
    if (d.EnterOwedToAnswer) SettleOwedEnter(d, lineCaller, lineLocal, edit.skipped);

    if (IsSingle(lineCaller, '\b') || IsSingle(lineLocal, '\b')) {
      if (edit.backOut && d.InputText.empty() && e.wrapped.empty()) {
        d.InputBackedOut = true;
        return;
      }
      Backspace(d, e);
    } else if (IsSingle(lineCaller, '\r') || IsSingle(lineLocal, '\r')) {
      NormalEnd(d, e);
      return;
    } else if (IsPrintable(lineCaller) || IsPrintable(lineLocal)) {
      bool refused = (IsPrintable(lineCaller) && !IsTakeable(lineCaller)) ||
                     (IsPrintable(lineLocal) && !IsTakeable(lineLocal));
      if (!refused) {
        // An extended or control key of the sysop never becomes a character:
        // the caller's byte of the same pass is taken instead.
        char c = IsPrintable(lineLocal) ? lineLocal[0] : lineCaller[0];
        if (edit.skipped.find(c) != std::string_view::npos) {
          // Typed on purpose, if not for the answer: the caller is there.
          d.LastKeyTime = SecondsOfDay(d);
          d.LastKeyMono = d.clock.MonotonicMs();
        } else if (TakeCharacter(d, e, c, maxLen, echoFg, echoBg, autoReturn, echo)) {
          d.EnterOwedToAnswer = true;
          NormalEnd(d, e);
          return;
        }
      }
    }

    if (!localKey.empty()) {
      d.LastKeyTime = SecondsOfDay(d);
      d.LastKeyMono = d.clock.MonotonicMs();
      if (DispatchSysopKey(d, KeyCodeOf(localKey))) return;
    }

    if (timeoutSecs != 0 && (d.clock.MonotonicMs() - startMono) / 1000 > timeoutSecs) {
      d.InputText = "-1";
      d.AskedAfterTimeOut = true;
      d.EnterOwedToAnswer = false;
      return;
    }

    // More may be waiting right behind a key; otherwise sleep to the next deadline.
    if (!anyKey) {
      d.waiter.WaitUntil(NextDeadline(d, startMono, timeoutSecs), true);
    }
  }
}

}  // namespace tallimar
