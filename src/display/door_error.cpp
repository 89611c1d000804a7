// The fatal-error path: the report on the local screen, the line in the
// shared error log "GATEWR.ERR", and the end of the program with exit code 1.
// Nothing else runs: no farewell and no drop-file write-back.
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "display/DISPLAY.h"
#include "display/fatal_report.h"
#include "display/local_utils.h"
#include "door_end.h"
#include "platform/debug_log.h"
#include "platform/program_name.h"
#include "text/dos_error.h"
#include "text/number_format.h"

namespace gatewright {

namespace {

constexpr std::array<std::pair<int, const char*>, 31> kMessages = {{
    {1, "NEXT without FOR"},        {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},    {4, "Out of DATA"},
    {5, "Illegal Function Call"},   {6, "Overflow"},
    {7, "Out of Memory"},           {9, "Subscript out of range"},
    {10, "Duplicate Definition"},   {11, "Division by Zero"},
    {13, "Type Mismatch"},          {14, "Out of String Space"},
    {24, "Device Timeout"},         {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},     {30, "WEND without WHILE"},
    {50, "FIELD overflow"},         {52, "Bad File Number"},
    {53, "File not found"},         {54, "Bad File Mode"},
    {55, "File already OPEN"},      {57, "Device I/O Error"},
    {58, "File Already Exists"},    {61, "Disk Full"},
    {62, "Input Past End"},         {63, "Bad record number"},
    {64, "Bad file name"},          {68, "Device unavailable"},
    {70, "Permission denied"},      {75, "Path/File access error"},
    {76, "Path not found"},
}};

constexpr const char* kAborting = "  Aborting.......";
constexpr int16_t kFossilPresent = 0x1954;

// The console and the debug log hear of it; standard error keeps its one line.
void LogWriteFailed(Door& d, const std::string& why) {
  const std::string text = "GATEWR.ERR could not be written: " + why;
  d.screen.PutText(21, 1, text.substr(0, 80), 0x07);
  d.log.Write(text);
}

// One form of the entry; a narrowed one is kept to the door's account.
void AppendErrorForm(Door& d, const std::string& text, bool narrowed) {
  d.files.AppendLocked("GATEWR.ERR", text, narrowed ? 0600 : 0644,
                       narrowed ? Narrowing::kToCreateMode : Narrowing::kKeep);
}

// The error's entry in GATEWR.ERR, in one append so that another node's line
// never comes between its lines. Too long for a full disk or a file-size
// limit, it is written shorter: without what failed, then without the note
// of what the failure cost, then the bare line.
void AppendErrorLog(Door& d, const DosError& e) {
  const std::string date = d.clock.DateText(), time = d.clock.TimeText();
  const std::string line = ErrorLogLine(e, date, time, NamedPaths(e.detail, KnownNamers(d)));
  std::string note;
  if (!e.note.empty()) {
    note = "Gatewright: " + e.note;
    for (char& c : note) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    note += kCrLf;
  }
  const std::string bare = ErrorLogLine(e, date, time);
  // An order's facts (masked) narrow the file to its owner, as card files are.
  const bool narrowed = !note.empty();
  struct Form {
    std::string text;
    bool narrowed;
  };
  const Form forms[] = {{line + note, narrowed}, {bare + note, narrowed}, {line, false}, {bare, false}};
  try {
    for (size_t i = 0;; ++i) {
      try {
        AppendErrorForm(d, forms[i].text, forms[i].narrowed);
        return;
      } catch (const DosError& failure) {
        // A file that cannot be narrowed (another account's) takes the
        // error's line alone: the order is in the system log.
        const bool unnarrowed =
            forms[i].narrowed && failure.number == 70 && !failure.failed.starts_with("lock ");
        if (unnarrowed) {
          i = 1;  // on to the forms without the note
          continue;
        }
        if (failure.number != 61 || i + 1 == std::size(forms)) throw;
      }
    }
  } catch (const DosError& failure) {
    LogWriteFailed(d, ErrorMessage(failure.number) +
                          (failure.detail.empty() ? "" : " (" + failure.detail + ")"));
  } catch (const std::exception& failure) {
    LogWriteFailed(d, failure.what());
  }
}

}  // namespace

std::string ErrorMessage(int number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number) return text;
  }
  return "Undefined error";
}

std::string FatalReportLine(int number, int line, std::string_view detail) {
  std::string text = ProgramName() + ": fatal error " + std::to_string(number) + " (" +
                     ErrorMessage(number) + ")";
  if (line != 0) text += " at location " + std::to_string(line);
  if (!detail.empty()) text += ": " + std::string(detail);
  return text;
}

std::string ErrorLogLine(const DosError& e, const std::string& date, const std::string& time,
                         std::string_view what) {
  // The line field holds the line that failed and what failed: a sysop who
  // reads only this file must learn which file or device to mend. Where no
  // line is to blame, what failed says more than a 0 would.
  const std::string failed = what.empty() ? e.failed : std::string(what);
  std::string where;
  if (e.location != 0) {
    where = ListNumber(e.location) + (what.empty() ? "" : "(" + std::string(what) + ") ");
  } else {
    where = failed.empty() ? ListNumber(0) : " " + failed + " ";
  }
  // A control byte in a configured name must not break or garble the log's lines.
  for (char& c : where) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return "Gatewright: ERROR # " + ListNumber(e.number) + " in Line" + where + " ON " + date +
         " AT " + time + kCrLf;
}

void TellCallerCannotGoOn(Door& d) {
  // A failed record has told the caller already; in a local run the console,
  // which shows the report, is the caller.
  if (d.LastScreenMono >= 0 || d.LocalSwitch) return;
  if (!d.comm.IsOpen() && d.UseFossil == 1) {
    // Start-up failed before it opened the line; under "/FD" the caller is on
    // standard input and output all the same.
    try {
      int16_t status = 0;
      d.comm.ComOpen(0, status, 0, 0, 0, 3, 1);
      if (status != kFossilPresent) d.comm.ComClose();
    } catch (const DosError&) {
      return;
    }
  }
  if (!d.comm.IsOpen() || d.comm.ComCarrierLost() != 0) return;
  try {
    NewLines(d, 1);
    DisplayText(d, kCannotGoOnLine, 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  } catch (const DosError&) {
    return;  // this path is never entered a second time
  }
  MarkLastScreen(d);
}

void BeginFatalEnd(Door& d) {
  d.ending = true;
  d.comm.Ending();
  TellCallerCannotGoOn(d);
}

void FinishFatalEnd(Door& d, const std::string& report, int pauseSeconds) {
  SendFatalReport(d, report);
  PauseAfterLastScreen(d, pauseSeconds);
  HoldLastScreen(d);
  d.comm.Flush();
  throw DoorEnd{1};
}

void DoorError(Door& d, int number, int line, std::string_view detail) {
  DoorError(d, DosError{number, line, std::string(detail)});
}

void DoorError(Door& d, const DosError& e) {
  // From here a lost carrier is only recorded: the carrier-loss path must not
  // start an orderly exit in the middle of this one.
  BeginFatalEnd(d);
  const std::string message = ErrorMessage(e.number);

  // The report is shown on the local screen whatever LocalDisplay says. Its
  // lines are the console's only: standard error gets the one report line.
  d.screen.SetColor(0x0F);
  d.screen.ClearAll();
  d.screen.Beep();
  BigText(d, "ERROR!", "#", 8, 20, 207);
  d.screen.SetCursor(20, 20);
  d.screen.SetColor(static_cast<uint8_t>(PackAttr(28, 0)));
  d.screen.Write(message);
  d.screen.SetColor(static_cast<uint8_t>(PackAttr(15, 0)));
  d.screen.Write(kAborting);
  d.screen.LineEnd();
  // What failed, and where, under the report: the message alone ("File not
  // found") does not tell the sysop which file.
  const std::string report = FatalReportLine(e.number, e.location, e.detail);
  for (size_t at = 0, row = 22; at < report.size() && row <= 23; at += 80, ++row) {
    d.screen.PutText(int(row), 1, report.substr(at, 80), 0x07);
  }
  SendFatalReport(d, report);

  PauseAfterLastScreen(d, 2);

  AppendErrorLog(d, e);
  HoldLastScreen(d);
  d.comm.Flush();
  throw DoorEnd{1};
}

}  // namespace gatewright
