// TRIBBS.SYS: 18 lines, taken as read except where a line is trimmed.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kTribbsSys;
constexpr int kLocation = 73;
constexpr int kLines = 18;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 7;

}  // namespace

void ReadTribbsSys(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, false, kNeeded), kKind, r);
    r.UserRecordNumber = l.Int16(1);
    r.UserName = l[2];
    size_t blank = l[2].find(' ');
    if (blank != std::string::npos) r.FirstName = l[2].substr(0, blank);
    r.UserPassword = l[3];
    r.SecurityLevel = l.Int32(4);
    r.ExpertMode = TrimBlanks(l[5]);
    r.AnsiOn = YesFlag(TrimBlanks(l[6]), -1);
    r.TimeLeftAtEntry = l.Int16(7);
    r.HomePhone = l[8];
    r.UserCity = l[9];
    r.BirthDate = l[10];
    r.NodeNumber = l.Int16(11);
    r.NodeNumberRead = ClampedValue32(l[11]);
    r.ComPort = l.Int16(12);
    r.BaudRate = l[13] == "0" ? "LOCAL" : l[13];
    // After line 13's conversion, so two "0" lines give "LOCAL" twice.
    r.DteRate = l[14] == "0" ? r.BaudRate : l[14];
    r.TriBbsLine15 = l[15];
    r.ErrorCorrected = YesFlag(TrimBlanks(l[16]), -1);
    r.BbsName = l[17];
    r.SysopName = TrimBlanks(l[18]);
    r.LocalDisplay = -1;
    LogonFromClock(d, r);
    r.TimesOn = 1;
    r.LastCallDate = "01-01-80";
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
