// GetInput: the one routine through which the door reads. Each pass runs the
// watches, refreshes the status line once per half-minute, tests the carrier,
// takes one byte from the caller and one key from the local keyboard (each
// goes to the question's LineEditor, and the screen shows what it made of
// it), and then waits on the waiter until something arrives or the next deadline
// (the clock's next half-minute, the question's time-out, a key sequence, a
// watch). While a send is held up by a caller who reads nothing, the kit
// comes back here through WaitForCallerLine.
#include "framework/input.h"

#include <algorithm>
#include <cstdlib>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "framework/caller_escape.h"
#include "framework/line_editor.h"
#include "framework/sysop_keys.h"
#include "framework/watches.h"
#include "text/cp437.h"

namespace gatewright {

namespace {

bool IsEnter(const std::string& key) {
  return key == "\r" || key == "\n";
}
// A printable key the line may hold: ASCII, or a letter of the code page's
// high half (a UTF-8 caller's letters arrive as those bytes too).
bool IsTakeable(uint8_t b) {
  return b < 0x80 || Cp437TypedLetter(b);
}

void NoteKeyTime(Door& d) {
  d.LastKeyMono = d.clock.MonotonicMs();
}

// One question through the passes of GetInput.
struct Question {
  LineEditor ed;
  std::string_view skipped;
  int echoFg, echoBg, echo;
  bool refuseRunOn;
  bool noLineEnd;
};

// The first key typed after an answer that ended by being full. An Enter
// (CR, LF, or the CR of CR LF, whose LF no line takes) is that answer's own
// and is dropped; any other key typed ends the claim. Separators passed
// over and the sysop's function keys are not typing. True when dropped.
bool OwedEnterTakes(Door& d, const std::string& key, std::string_view skipped) {
  if (key.size() != 1) return false;
  const auto b = uint8_t(key[0]);
  const bool typing = b == '\b' || b == '\r' || b == '\n' ||
                      (b >= 32 && skipped.find(key[0]) == std::string_view::npos);
  if (!typing) return false;
  d.EnterOwedToAnswer = false;
  return IsEnter(key);
}

void EndLine(Door& d, const Question& q) {
  d.InputText = q.ed.Line();
  if (!q.noLineEnd) NewLines(d, 1);
  d.InputText = q.ed.Text();
}

void ShowRubOut(Door& d, const LineEditor& ed) {
  if (ed.Rubbed()) {
    if (d.rec.LocalDisplay == -1) {
      LocalBackspace(d, d.CurRow, d.CurCol);
    } else if (d.CurCol > 1) {
      --d.CurCol;
    } else {
      d.CurCol = 80;
      --d.CurRow;
    }
    if (d.rec.LocalMode == 0) d.comm.ComSend(kBsStr + kEraseStr + kBsStr);
    d.screen.SetCursor(d.CurRow, d.CurCol);
  }
  if (ed.JustUnwrapped()) {
    // Back into the previous screen line, just after the blank it broke at.
    d.CurCol = ed.Column();
    --d.CurRow;
    DisplayText(d, std::string(), 15, 0, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
  }
}

void ShowBell(Door& d) {
  DisplayText(d, std::string(), 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);  // the bell alone
}

void ShowTaken(Door& d, const Question& q, char c) {
  // The echo and the wrapped word go with codes 0: typed code characters show as typed.
  if (q.echo == 1) DisplayText(d, std::string(1, c), q.echoFg, q.echoBg, 0, 0, 0, 0, 0, 0, 0, 0);
  if (!q.ed.JustWrapped()) return;
  // The word after the last blank goes down to the next screen line.
  const std::string& tail = q.ed.Line();
  d.CurCol = int16_t(d.CurCol - int(tail.size()));
  DisplayText(d, std::string(tail.size(), ' '), q.echoFg, q.echoBg, 0, 0, d.CurRow, d.CurCol, 1,
              0, 0, 0);
  DisplayText(d, tail, q.echoFg, q.echoBg, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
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

// The keys the caller typed on after a full answer, already waiting: the
// separators are passed over, an Enter is the answer's own; anything else
// is more of the answer than its field holds, which must not answer the
// next question (the step drops it with the rest typed ahead).
void CheckRunOn(Door& d, const Question& q) {
  if (d.rec.LocalMode != 0) return;
  while (d.comm.ComArrivedReady()) {
    const std::string key = CallerKey(d);
    if (key.empty() || q.skipped.find(key[0]) != std::string_view::npos) continue;
    if (IsEnter(key)) {
      d.EnterOwedToAnswer = false;
    } else {
      d.InputRanOver = true;
    }
    return;
  }
}

// One key of either keyboard on the line; true when it ends the answer. An
// extended key of the sysop is never a character.
bool TypeLineKey(Door& d, Question& q, const std::string& key) {
  if (key.size() != 1) return false;
  if (d.EnterOwedToAnswer && OwedEnterTakes(d, key, q.skipped)) return false;
  const char c = key[0];
  if (uint8_t(c) >= 32 && !IsTakeable(uint8_t(c))) return false;
  const LineEvent event = q.ed.Key(c);
  switch (event) {
    case LineEvent::kNothing: return false;
    case LineEvent::kBackedOut:
      d.InputText.clear();
      d.InputBackedOut = true;
      return true;
    case LineEvent::kEnter: EndLine(d, q); return true;
    case LineEvent::kRubOut: ShowRubOut(d, q.ed); break;
    case LineEvent::kBell: ShowBell(d); break;
    case LineEvent::kTaken:
    case LineEvent::kEndedFull: ShowTaken(d, q, c); break;
    case LineEvent::kSkipped:
    case LineEvent::kDropped: break;
  }
  // Typed on purpose, even when not taken: the caller is there.
  NoteKeyTime(d);
  if (event != LineEvent::kEndedFull) return false;
  d.EnterOwedToAnswer = true;
  EndLine(d, q);
  if (q.refuseRunOn) CheckRunOn(d, q);
  return true;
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

// The ends of a question that no key makes: the console that opened a chat
// gone (as the sysop's ESC), the question's own time-out ("-1").
bool EndedWithoutKey(Door& d, bool chatConsole, int64_t startMono, int64_t timeoutSecs) {
  if (chatConsole && !d.terminal.Attached()) {
    d.InputText = kEscStr;
    return true;
  }
  if (timeoutSecs == 0 || (d.clock.MonotonicMs() - startMono) / 1000 <= timeoutSecs) return false;
  d.InputText = "-1";
  d.AskedAfterTimeOut = true;
  d.EnterOwedToAnswer = false;
  return true;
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
  CheckTimeouts(d);
  RefreshAtHalfMinute(d, d.BlockedRefreshMark);
  std::string key = d.keyboard.ReadKey();
  if (!key.empty()) {
    const int code = KeyCodeOf(key);
    if (UsableWhileBlocked(code)) {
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

// A pass's keys are taken in the order read, the caller's byte first: a key
// of either keyboard arriving in the same instant as one of the other is
// shown too. When the caller's key ends the answer the console's key waits
// for the next question.
void GetInput(Door& d, int maxLen, int timeout, int echoFg, int echoBg, int autoReturn,
              const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo,
              const InputEdit& edit) {
  d.InputText.assign(edit.initial);
  d.InputBackedOut = false;
  d.InputRanOver = false;
  const int64_t startMono = d.clock.MonotonicMs();
  // A question asked again because its own time-out ran out is no sign of
  // life: the idle clock runs on, so the keyboard time-out still lets a
  // caller who walked away go.
  if (!d.AskedAfterTimeOut) NoteKeyTime(d);
  d.AskedAfterTimeOut = false;
  const int64_t timeoutSecs = std::llabs(int64_t(timeout));
  const int16_t startCol = d.CurCol;
  DisplayText(d, prompt, promptFg, promptBg, 0, 0, row, col, 0, 0, 0, 1);
  const LineRules rules{.maxLen = maxLen,
                        .endsWhenFull = autoReturn == 1,
                        .skipped = edit.skipped,
                        .backOut = edit.backOut,
                        .ending = edit.ending,
                        .skippedAtStart = edit.skippedAtStart,
                        .echo = echo == 1};
  Question q{LineEditor(rules, edit.initial, startCol, d.CurCol),
             edit.skipped,
             echoFg,
             echoBg,
             echo,
             edit.refuseRunOn,
             edit.noLineEnd};
  // A chat ends with the console that opened it.
  const bool chatConsole = d.ChatActive == 1 && d.terminal.Attached();

  bool refreshMark = false;
  for (;;) {
    CheckTimeouts(d);
    RefreshAtHalfMinute(d, refreshMark);
    // In a local run the kit reports the console's hang-up and the signals
    // that end the call.
    if (d.comm.ComCarrierLost()) OnCarrierLost(d);
    std::string callerKey;
    if (d.rec.LocalMode == 0) callerKey = CallerKey(d);
    if (TypeLineKey(d, q, callerKey)) return;
    const std::string localKey = d.keyboard.ReadKey();
    if (TypeLineKey(d, q, localKey)) return;
    if (!localKey.empty()) {
      NoteKeyTime(d);
      if (DispatchSysopKey(d, KeyCodeOf(localKey))) return;
    }
    if (EndedWithoutKey(d, chatConsole, startMono, timeoutSecs)) return;
    // More may be waiting right behind a key; otherwise sleep to the next deadline.
    if (callerKey.empty() && localKey.empty()) {
      d.waiter.WaitUntil(NextDeadline(d, startMono, timeoutSecs), true);
    }
  }
}

}  // namespace gatewright
