// DORINFOx.DEF: 13 lines, one file per node; the node is the digit in the name.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/port_text.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kDorinfoDef;
constexpr int kLocation = 40;
constexpr int kLines = 13;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 12;

}  // namespace

void ReadDorinfoDef(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.BbsName = l[1];
    r.BbsSysopFirstName = l[2];
    r.BbsSysopLastName = l[3];
    r.ComPortText = l[4];
    r.ComPort = PortNumberOf(l[4]);
    // "2400 BAUD,N,8,1": the speed is the first word.
    r.BaudLineText = l[5];
    size_t blank = l[5].find(' ');
    r.BaudRate = blank == std::string::npos ? "" : l[5].substr(0, blank);
    if (!UsablePort(r.ComPort)) {
      r.ComPort = 0;
      r.BaudRate = "LOCAL";
    }
    r.RecordLockingText = l[6];
    r.FirstName = l[7];
    r.LastName = l[8];
    r.UserCity = l[9];
    r.GraphicsText = l[10];
    r.ColorOn = l[10] == "0" ? 0 : -1;
    r.SecurityLevel = l.Int32(11);
    r.TimeLeftAtEntry = l.Int16(12);
    r.SfDoorsLine33 = l[13];

    r.UserName = r.FirstName + " " + r.LastName;
    // The 8th of the last 12 characters: the n of ...\DORINFOn.DEF.
    r.NodeNumber = ClampedValue16(Mid(Right(r.DropFilePath, 12), 8, 1));
    if (r.NodeNumber <= 0) r.NodeNumber = 1;
    r.LocalDisplay = -1;
    r.DteRate = r.BaudRate;
    LogonFromClock(d, r);
    r.TimesOn = 1;
    r.LastCallDate = "01-01-80";
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
