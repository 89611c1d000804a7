// DetectAnsi: asks the caller's terminal for its cursor position. The answer
// ESC "[" row ";" column "R" ends the wait as soon as it is complete; a
// terminal that does not answer gets the full two seconds, and ANSI when the
// drop file says it has ANSI or graphics. A terminal that
// answered is asked once more, with one line-drawing glyph in UTF-8 written
// at a known place: its cursor tells whether it took the three bytes for one
// character. The glyph stands where the first screen's clear takes it away.
#include <string>

#include "comm/caller_charset.h"
#include "display/DISPLAY.h"
#include "framework/caller_escape.h"
#include "framework/startup.h"
#include "platform/debug_log.h"

namespace gatewright {

namespace {

constexpr int64_t kAnswerWaitMs = 2000;

// Row 1, column 1; the box-drawing horizontal line (CP437 0xC4) as UTF-8;
// the cursor-position request.
constexpr std::string_view kCharsetProbe = "\x1b[1;1H\xe2\x94\x80\x1b[6n";
constexpr int kProbeColumn = 1;

struct Report {
  bool bracket = false;   // a "[" came: the terminal speaks ANSI
  bool complete = false;  // a whole report ESC "[" ... "R"
  std::string params;     // its parameters, "row;column"
  int16_t state = kEscNone;
};

// Reads the caller's bytes until a whole cursor report is in or the deadline passes.
Report AwaitReport(Door& d, int64_t deadline) {
  Report r;
  while (!r.complete) {
    while (d.comm.ComCharReady()) {
      auto byte = uint8_t(d.comm.ComReadChar());
      if (byte == '[') r.bracket = true;
      int16_t before = r.state;
      SwallowCallerByte(r.state, byte);
      if (before == kEscStarted && r.state == kEscCsi) r.params.clear();
      if (before == kEscCsi && r.state == kEscCsi) r.params += char(byte);
      if (before == kEscCsi && r.state == kEscNone && byte == 'R') {
        r.complete = true;
        break;
      }
    }
    if (r.complete || d.clock.MonotonicMs() >= deadline) break;
    d.waiter.WaitUntil(deadline, true);
  }
  return r;
}

// The column of a report's "row;column"; nothing when it holds no such pair.
std::optional<int> ReportedColumn(const std::string& params) {
  size_t semi = params.find(';');
  if (semi == std::string::npos || semi + 1 >= params.size()) return std::nullopt;
  std::string col = params.substr(semi + 1);
  for (char c : col) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (col.size() > 4) return std::nullopt;
  return std::stoi(col);
}

// The second question, for a terminal that answered the first: the column
// its cursor reports after the glyph, if it gave one.
std::optional<int> ProbeColumn(Door& d) {
  d.comm.ComSend(kCharsetProbe);
  Report r = AwaitReport(d, d.clock.MonotonicMs() + kAnswerWaitMs);
  // The rest of a report still on its way is swallowed by the input loop.
  d.CallerEscState = r.complete ? int16_t(kEscNone) : r.state;
  if (r.bracket) d.comm.ComPurge();
  return r.complete ? ReportedColumn(r.params) : std::nullopt;
}

std::string CharsetName(CallerCharset charset) {
  return charset == CallerCharset::kUtf8 ? "UTF-8" : "CP437";
}

// The one debug-log line on the choice, with the answer it rests on.
void LogCharsetChoice(const Door& d, CallerCharset charset, const std::string& why) {
  d.log.Write("caller charset " + CharsetName(charset) + ": " + why);
}

}  // namespace

CallerCharset CharsetFromProbe(std::optional<int> column) {
  return column == kProbeColumn + 1 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
}

void DetectAnsi(Door& d) {
  if (d.rec.LocalMode == 1) {
    d.rec.AnsiOn = -1;
    return;
  }
  const CharsetSetting setting = ReadCharsetSetting(d.env);
  if (setting == CharsetSetting::kUtf8) d.comm.SetCallerCharset(CallerCharset::kUtf8);
  if (setting != CharsetSetting::kAuto) {
    LogCharsetChoice(d, d.comm.GetCallerCharset(),
                     "GATEWRIGHT_CHARSET says so; the terminal is not asked");
  }
  d.comm.ComPurge();
  d.comm.ComSend(" ");
  d.comm.ComSend(kEscStr + "[6n");

  Report r = AwaitReport(d, d.clock.MonotonicMs() + kAnswerWaitMs);
  if (r.bracket) {
    d.rec.AnsiOn = -1;
    d.comm.ComPurge();
  } else if (d.rec.ColorOn == -1 && d.rec.AnsiOn != -1) {
    // Some boards' relays drop the terminal's answer; the drop file's word
    // that the caller has ANSI (or colour graphics) stands then.
    d.rec.AnsiOn = -1;
    d.log.Write("no answer to the ANSI question; ANSI on, as the drop file says");
  }
  // The rest of a report still on its way is swallowed by the input loop.
  d.CallerEscState = r.complete ? int16_t(kEscNone) : r.state;
  if (setting != CharsetSetting::kAuto) return;
  if (!r.complete) {
    LogCharsetChoice(d, d.comm.GetCallerCharset(),
                     "no cursor report to the ANSI question, so no probe");
    return;
  }
  const std::optional<int> column = ProbeColumn(d);
  const CallerCharset charset = CharsetFromProbe(column);
  d.comm.SetCallerCharset(charset);
  if (!column) {
    LogCharsetChoice(d, charset, "no cursor report to the probe");
  } else {
    const int moved = *column - kProbeColumn;
    LogCharsetChoice(d, charset,
                     "the probe's one glyph in UTF-8 moved the cursor " + std::to_string(moved) +
                         (moved == 1 ? " column" : " columns") + " (reported column " +
                         std::to_string(*column) + ")");
  }
}

}  // namespace gatewright
