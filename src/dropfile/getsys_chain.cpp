// CHAIN.TXT: 29 lines, times in seconds; never written back.
#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"

namespace tallimar {
namespace {

constexpr int16_t kKind = 5;
constexpr int kLocation = 130;
constexpr int kLines = 29;
// Lines up to the caller's name and time left: a shorter file is no caller.
constexpr int kNeeded = 16;

/// Whole minutes of a seconds line, the fraction dropped.
int16_t MinutesOfSeconds(DropLines& l, int n) {
  int32_t minutes = l.Int32(n) / 60;
  if (minutes > INT16_MAX) return INT16_MAX;
  if (minutes < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(minutes);
}

}  // namespace

void ReadChainTxt(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    DropLines l(ReadDropLines(d, r.DropFilePath, kLines, true, kNeeded), kKind, r);
    r.UserRecordNumber = l.Int16(1);
    r.UserAlias = l[2];
    r.UserName = l[3];
    r.LastCallDate = l[8];
    r.PageLength = l.Int16(10);
    r.SecurityLevel = l.Int32(11);
    if (l[14].find('1') != std::string::npos) r.ColorOn = -1;
    r.TimeLeftAtEntry = MinutesOfSeconds(l, 16);
    r.BaudLineText = l[20];
    r.BaudRate = l[20].find("KB") != std::string::npos ? "LOCAL" : l[20];
    r.ComPort = l.Int16(21);
    r.BbsName = l[22];
    r.LogonSeconds = l.Int32(24);
    r.MinutesUsed = MinutesOfSeconds(l, 25);
    r.UploadKTotal = l.Int32(26);
    r.Uploads = l.Int32(27);
    r.DownloadKTotal = l.Int32(28);
    r.Downloads = l.Int32(29);
    r.LocalDisplay = -1;
    r.NodeNumber = 1;
    LogonFromClock(d, r);
    d.rec = std::move(r);
  });
}

}  // namespace tallimar
