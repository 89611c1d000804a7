// SFDOORS.DAT: 33 lines; the log-on time comes in seconds since midnight.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kSfdoorsDat;
constexpr int kLocation = 120;
constexpr int kLines = 33;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 7;

}  // namespace

void ReadSfdoorsDat(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    r.LocalDisplay = -1;
    r.LastCallDate = TodayMmDdYy(d);
    LogonFromClock(d, r);
    r.TimesOn = 1;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.UserRecordNumber = l.Int16(1);
    r.UserName = l[2];
    r.UserPassword = l[3];
    r.FirstName = l[4];
    r.BaudRate = ClampedValue32(l[5]) != 0 ? l[5] : "LOCAL";
    r.ComPort = l.Int16(6);
    r.TimeLeftAtEntry = l.Int16(7);
    r.SfDoorsLine8 = l.Int32(8);
    r.SfDoorsLine9 = l[9];
    r.SfDoorsLine10 = l[10];
    if (UpperAscii(l[10]) == "TRUE") {
      r.AnsiOn = -1;
      r.ColorOn = -1;
    }
    r.SecurityLevel = l.Int32(11);
    r.Uploads = l.Int32(12);
    r.Downloads = l.Int32(13);
    r.TimeAllowedMinutes = l.Int16(14);
    r.LogonSeconds = l.Int32(15);
    // Hours and minutes without leading zeros ("9:5"); LogonMinute keeps the clock's value.
    r.LogonTimeText =
        std::to_string(r.LogonSeconds / 3600) + ":" + std::to_string(r.LogonSeconds % 3600 / 60);
    r.SfDoorsLine16 = l.Int32(16);
    r.SfDoorsLine17 = l[17];
    r.SfDoorsLine18 = l[18];
    r.SfDoorsLine19 = l[19];
    r.SfDoorsLine20 = l[20];
    r.ErrorCorrected = UpperAscii(l[21]) == "TRUE" ? 1 : 0;
    r.SfDoorsLine22 = l[22];
    r.SfDoorsLine23 = l[23];
    r.NodeNumber = l.Int16(24);
    r.NodeNumberRead = ClampedValue32(l[24]);
    r.SfDoorsLine25 = l.Int32(25);
    r.FilesToday = l.Int32(26);
    r.DownloadKLimit = l.Int32(27);
    r.DownloadKToday = l.Int32(28);
    r.UploadKTotal = l.Int32(29);
    r.DownloadKTotal = l.Int32(30);
    r.HomePhone = l[31];
    r.UserCity = l[32];
    if (!l[33].empty()) r.SfDoorsLine33 = l[33];
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
