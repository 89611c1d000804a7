// SFDOORS.DAT write-back: 32 lines, 33 when the file had a 33rd.
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {

void WriteSfdoorsDat(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(120, [&] {
    DropFileText t(r);
    t.Number(r.UserRecordNumber);
    t.Text(r.UserName);
    t.Text(r.UserPassword);
    t.Text(r.FirstName);
    t.Text(r.BaudRate == "LOCAL" ? "0" : r.BaudRate);
    t.Number(r.ComPort);
    t.Number(r.TimeLeft);
    t.Number(r.SfDoorsLine8);
    t.Text(r.SfDoorsLine9);
    t.Text(r.SfDoorsLine10);
    t.Number(r.SecurityLevel);
    t.Number(r.Uploads);
    t.Number(r.Downloads);
    t.Number(r.TimeAllowedMinutes);
    t.Number(r.LogonSeconds);
    t.Number(r.SfDoorsLine16);
    t.Text(r.SfDoorsLine17);
    t.Text(r.SfDoorsLine18);
    t.Text(r.SfDoorsLine19);
    t.Text(r.SfDoorsLine20);
    t.Text(r.ErrorCorrected == 1 ? "TRUE" : "FALSE");
    t.Text(r.SfDoorsLine22);
    t.Text(r.SfDoorsLine23);
    t.Number(r.NodeNumber);
    t.Number(r.SfDoorsLine25);
    t.Number(r.FilesToday);
    t.Number(r.DownloadKLimit);
    t.Number(r.DownloadKToday);
    t.Number(r.UploadKTotal);
    t.Number(r.DownloadKTotal);
    t.Text(r.HomePhone);
    t.Text(r.UserCity);
    if (!r.SfDoorsLine33.empty()) t.Text(r.SfDoorsLine33);
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
