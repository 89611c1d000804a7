// CALLINFO.BBS write-back: always 36 lines.
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {
namespace {

std::string CodeOfSpeed(const std::string& speed) {
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  for (int i = 0; i < 6; ++i) {
    if (speed == kSpeeds[i]) return std::to_string(i);
  }
  return speed;
}

}  // namespace

void WriteCallinfoBbs(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(20, [&] {
    DropFileText t(r);
    t.Text(r.UserName);
    t.Text(CodeOfSpeed(r.BaudRate));
    t.Text(r.UserCity);
    t.Number(r.SecurityLevel);
    t.Number(r.TimeLeft);
    t.Text(r.GraphicsText);
    t.Text(r.UserPassword);
    t.Number(r.UserRecordNumber);
    t.Number(r.MinutesUsed);
    t.Text(r.CallInfoLine10);
    t.Text(r.LogonTimeLine);
    t.Text(r.ConferencesJoined);
    t.Number(r.FilesToday);
    t.Number(r.DownloadKLimit);
    t.Number(r.DownloadKToday);
    t.Number(r.CallInfoLine16);
    t.Text(r.HomePhone);
    t.Text(r.CallInfoLine18);
    t.Text(r.ExpertMode);
    t.Text(r.DefaultProtocol);
    t.Text(r.LastFileScanDate);
    t.Number(r.TimesOn);
    t.Number(r.PageLength);
    t.Text(r.CallInfoLine24);
    t.Number(r.Uploads);
    t.Number(r.Downloads);
    t.Text(r.CallInfoLine27);
    t.Text(r.CallInfoLine28);
    t.Text(r.ComPortText);
    t.Text(r.BirthDate);
    t.Text(r.DteRate);
    t.Text(r.CallInfoLine32);
    t.Text(r.CallInfoLine33);
    t.Text(r.CallInfoLine34);
    t.Number(r.NodeNumber);
    t.Text(r.CallInfoLine36);
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
