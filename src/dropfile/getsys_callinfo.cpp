// CALLINFO.BBS: 36 lines; the speed comes as a one-digit code.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/port_text.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kCallinfoBbs;
constexpr int kLocation = 20;
constexpr int kLines = 36;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 5;

std::string SpeedOfCode(const std::string& code) {
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '5') return kSpeeds[code[0] - '0'];
  return code;
}

std::string SlashesToDashes(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '-';
  }
  return s;
}

}  // namespace

void ReadCallinfoBbs(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    r.NodeNumber = 1;
    DropLines l(ReadDropLines(d.files, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.UserName = l[1];
    r.BaudRate = SpeedOfCode(l[2]);
    r.UserCity = l[3];
    r.SecurityLevel = l.Int32(4);
    r.TimeLeftAtEntry = l.Int16(5);
    r.GraphicsText = l[6];
    r.ColorOn = l[6] == "COLOR" ? -1 : 0;
    r.UserPassword = l[7];
    r.UserRecordNumber = l.Int16(8);
    r.MinutesUsed = l.Int16(9);
    r.CallInfoLine10 = l[10];
    r.LogonTimeLine = l[11];
    r.LogonTimeText = TrimBlanks(Mid(l[11], 1, 5));
    r.LogonMinute = LogonMinuteOf(r.LogonTimeText);
    r.ConferencesJoined = l[12];
    r.FilesToday = l.Int32(13);
    r.DownloadKLimit = l.Int32(14);
    r.DownloadKToday = l.Int32(15);
    r.CallInfoLine16 = l.Int32(16);
    r.HomePhone = l[17];
    r.CallInfoLine18 = l[18];
    r.LastCallDate = SlashesToDashes(Mid(l[18], 1, 8));
    r.ExpertMode = l[19];
    r.DefaultProtocol = l[20];
    r.LastFileScanDate = l[21];
    r.TimesOn = l.Int16(22);
    r.PageLength = l.Int16(23);
    r.CallInfoLine24 = l[24];
    r.Uploads = l.Int32(25);
    r.Downloads = l.Int32(26);
    r.CallInfoLine27 = l[27];
    r.CallInfoLine28 = l[28];
    if (UpperAscii(l[28]) == "LOCAL") r.BaudRate = "LOCAL";
    r.ComPortText = l[29];
    r.ComPort = PortNumberOf(l[29]);
    if (!UsablePort(r.ComPort)) {
      r.ComPort = 0;
      r.BaudRate = "LOCAL";
    }
    r.BirthDate = l[30];
    // Lines 31 to 36 are newer additions: an empty one keeps what was there.
    if (!l[31].empty()) r.DteRate = l[31];
    if (!l[32].empty()) r.CallInfoLine32 = l[32];
    if (!l[33].empty()) {
      r.CallInfoLine33 = l[33];
      if (l[33].find("MNP") != std::string::npos) r.ErrorCorrected = -1;
    }
    if (!l[34].empty()) r.CallInfoLine34 = l[34];
    if (!l[35].empty()) {
      r.NodeNumber = l.Int16(35);
      r.NodeNumberRead = ClampedValue32(l[35]);
      if (r.NodeNumber <= 0) r.NodeNumber = 1;
    }
    if (!l[36].empty()) r.CallInfoLine36 = l[36];
    r.LocalDisplay = -1;
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
