// DOOR32.SYS: 11 lines as today's BBS software writes them. The connection
// (comm type and handle) is only stored here: which connection the door
// uses is decided when the port is opened. Never written back.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kDoor32Sys;
constexpr int kLocation = 35;
constexpr int kLines = 11;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 9;

}  // namespace

void ReadDoor32Sys(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.Door32CommType = l.Int16(1);
    // An empty handle line names no handle; read as a number it would be 0,
    // the door's own standard input.
    r.Door32Handle = l[2].empty() ? -1 : l.Int32(2);
    r.BaudRate = l[3];
    r.UserRecordNumber = l.Int16(5);
    r.UserName = l[6];
    size_t blank = l[6].find(' ');
    if (blank != std::string::npos) r.FirstName = l[6].substr(0, blank);
    r.UserAlias = l[7];
    r.SecurityLevel = l.Int32(8);
    r.TimeLeftAtEntry = l.Int16(9);
    // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics: all but plain ASCII take ANSI.
    int16_t emulation = l.Int16(10);
    r.AnsiOn = r.ColorOn = emulation >= 1 ? -1 : 0;
    r.NodeNumber = l.Int16(11);
    r.NodeNumberRead = ClampedValue32(l[11]);
    if (r.NodeNumber < 1) r.NodeNumber = 1;
    LogonFromClock(d, r);
    r.LocalDisplay = -1;
    r.TimesOn = 1;
    r.LastCallDate = TodayMmDdYy(d);
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
