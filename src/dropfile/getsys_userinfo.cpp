// USERINFO.DAT: 19 lines read on top of the DOOR.SYS of the same directory,
// so every field it does not name keeps the DOOR.SYS value.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kUserinfoDat;
constexpr int kLocation = 75;
constexpr int kLines = 19;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 8;

}  // namespace

void ReadUserinfoDat(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.UserName = l[1];
    r.BaudRate = l[2];
    r.CallInfoLine27 = l[3];
    r.AnsiSupportedText = l[4];
    r.ErrorCorrected = YesFlag(l[5], 1);
    r.LogonTimeLine = l[6];
    r.LogonTimeText = TrimBlanks(Mid(l[6], 1, 5));
    r.LogonMinute = LogonMinuteOf(r.LogonTimeText);
    r.CallInfoLine10 = l[7];
    r.TimeLeftAtEntry = l.Int16(8);
    r.UserInfoLine9 = l[9];
    r.UserInfoLine10 = l.Int16(10);
    r.UserInfoLine11 = l.Int16(11);
    r.UserInfoLine12 = l[12];
    r.UserInfoLine13 = l.Int16(13);
    r.CallInfoLine36 = l[14];
    r.UserAlias = l[15];
    r.UserInfoLine16 = l[16];
    r.UserInfoLine17 = l.Int32(17);
    r.UserInfoLine18 = l.Int32(18);
    r.LastFileScanDate = l[19];
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
