// The fatal-error path: the report on the local screen, the line in the
// shared error log "GATEWR.ERR", and the end of the program with exit code 1.
// Nothing else runs: no farewell and no drop-file write-back.
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "display/number_format.h"
#include "door_end.h"
#include "platform/debug_log.h"
#include "platform/visible_text.h"

namespace tallimar {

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

const std::string kAborting = "  Aborting.......";

}  // namespace

std::string ErrorMessage(int number) {
  for (const auto& [n, text] : kMessages) {
    if (n == number) return text;
  }
  return "Undefined error";
}

std::string FatalReportLine(int number, int line, std::string_view detail) {
  std::string text = "tallimar: fatal error " + std::to_string(number) + " (" +
                     ErrorMessage(number) + ")";
  if (line != 0) text += " at location " + std::to_string(line);
  if (!detail.empty()) text += ": " + std::string(detail);
  return text;
}

void DoorError(Door& d, int number, int line, std::string_view detail) {
  // From here a lost carrier is only recorded: the carrier-loss path must not
  // start an orderly exit in the middle of this one.
  d.ending = true;
  d.comm.Ending();
  const std::string message = ErrorMessage(number);

  // The report is shown on the local screen whatever LocalDisplay says.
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
  d.terminal.Notice("ERROR! " + message + kAborting);
  // What failed, and where, under the report: the message alone ("File not
  // found") does not tell the sysop which file.
  const std::string report = FatalReportLine(number, line, detail);
  for (size_t at = 0, row = 22; at < report.size() && row <= 23; at += 80, ++row) {
    d.screen.PutText(int(row), 1, report.substr(at, 80), 0x07);
  }
  d.terminal.Report(VisibleText(report));
  DebugLog(report);

  WaitSeconds(d, 2);

  const std::string entry = "Gatewright: ERROR # " + ListNumber(number) + " in Line" +
                            ListNumber(line) + " ON " + d.clock.DateText() + " AT " +
                            d.clock.TimeText() + kCrLf;
  try {
    d.files.AppendLocked("GATEWR.ERR", entry, 0644, false);
  } catch (const DosError& e) {
    // The log cannot be written: say so locally and end all the same; this
    // path must never be entered a second time.
    d.terminal.Notice("GATEWR.ERR could not be written: " + ErrorMessage(e.number));
  } catch (const std::exception& e) {
    d.terminal.Notice(std::string("GATEWR.ERR could not be written: ") + e.what());
  }
  d.comm.Flush();
  throw DoorEnd{1};
}

}  // namespace tallimar
