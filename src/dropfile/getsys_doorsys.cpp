// DOOR.SYS: 52 lines (older BBS software writes 31), one value a line.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/port_text.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kDoorSys;
constexpr int kLocation = 30;
constexpr int kLines = 52;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 19;

}  // namespace

void ReadDoorSys(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.ComPortText = l[1];
    r.ComPort = PortNumberOf(l[1]);
    r.BaudRateText = l[2];
    r.BaudRate = l[2];
    // The port decides after the speed is stored: a bad port makes the call local.
    if (!UsablePort(r.ComPort)) {
      r.ComPort = 0;
      r.BaudRate = "LOCAL";
    }
    r.DataBits = l.Int16(3);
    r.NodeNumber = l.Int16(4);
    r.NodeNumberRead = ClampedValue32(l[4]);
    r.DteRate = l[5];
    r.LocalDisplay = YesFlag(l[6], -1);
    r.PrinterOn = YesFlag(l[7], -1);
    r.PageBellOn = YesFlag(l[8], -1);
    r.CallerAlarmOn = YesFlag(l[9], -1);
    r.UserName = l[10];
    r.UserCity = l[11];
    r.HomePhone = l[12];
    r.BusinessPhone = l[13];
    r.UserPassword = l[14];
    r.SecurityLevel = l.Int32(15);
    r.TimesOn = l.Int16(16);
    // MM/DD/YY becomes MM-DD-YY.
    r.LastCallDate = Mid(l[17], 1, 2) + "-" + Mid(l[17], 4, 2) + "-" + Right(l[17], 2);
    r.SecondsLeftText = l[18];
    r.TimeLeftAtEntry = l.Int16(19);
    r.GraphicsText = l[20];
    r.ColorOn = l[20] == "GR" ? -1 : 0;
    r.PageLength = l.Int16(21);
    r.ExpertMode = l[22];
    r.ConferencesJoined = l[23];
    r.ConferenceNumber = l[24];
    r.ExpirationDate = l[25];
    r.UserRecordNumber = l.Int16(26);
    r.DefaultProtocol = l[27];
    r.Uploads = l.Int32(28);
    r.Downloads = l.Int32(29);
    r.DownloadKToday = l.Int32(30);
    r.DownloadKLimit = l.Int32(31);
    r.BirthDate = l[32];
    r.MainDirPath = l[33];
    r.GenDirPath = l[34];
    r.BbsSysopName = l[35];
    r.UserAlias = l[36];
    r.EventTime = l[37];
    r.ErrorCorrected = YesFlag(l[38], 1);
    r.AnsiSupportedText = l[39];
    r.RecordLockingText = l[40];
    r.DefaultColor = l.Int16(41);
    r.TimeCredits = l.Int16(42);
    r.LastFileScanDate = l[43];
    r.LogonTimeText = l[44];
    r.LogonMinute = LogonMinuteOf(l[44]);
    r.LastCallTime = l[45];
    r.MaxDailyFiles = l.Int16(46);
    r.FilesToday = l.Int32(47);
    r.UploadKTotal = l.Int32(48);
    r.DownloadKTotal = l.Int32(49);
    r.UserComment = l[50];
    r.DoorsOpened = l.Int16(51);
    r.MessagesLeft = l.Int16(52);
    if (r.LogonTimeText.empty()) LogonFromClock(d, r);
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
