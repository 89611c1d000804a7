// DOOR.SYS write-back: 32 lines, 33 when the main directory is known, all
// 52 when the general directory is too.
#include <algorithm>
#include <string_view>

#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {

void WriteDoorSys(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(30, [&] {
    DropFileText t(r);
    t.Text(r.ComPortText);
    t.Text(r.BaudRateText);
    t.Number(r.DataBits);
    t.Number(r.NodeNumber);
    t.Text(r.DteRate);
    t.YesNo(r.LocalDisplay, -1);
    t.YesNo(r.PrinterOn, -1);
    t.YesNo(r.PageBellOn, -1);
    t.YesNo(r.CallerAlarmOn, -1);
    t.Text(r.UserName);
    t.Text(r.UserCity);
    t.Text(r.HomePhone);
    t.Text(r.BusinessPhone);
    t.Text(r.UserPassword);
    t.Number(r.SecurityLevel);
    t.Number(r.TimesOn);
    t.Text(r.LastCallDate);
    t.Text(r.SecondsLeftText);
    t.Number(r.TimeLeft);
    t.Text(r.GraphicsText);
    t.Number(r.PageLength);
    t.Text(r.ExpertMode);
    t.Text(r.ConferencesJoined);
    t.Text(std::string_view(r.ConferenceNumber)
               .substr(
                   std::min(r.ConferenceNumber.size(), r.ConferenceNumber.find_first_not_of(' '))));
    t.Text(r.ExpirationDate);
    t.Number(r.UserRecordNumber);
    t.Text(r.DefaultProtocol);
    t.Number(r.Uploads);
    t.Number(r.Downloads);
    t.Number(r.DownloadKToday);
    t.Number(r.DownloadKLimit);
    t.Text(r.BirthDate);
    if (!r.MainDirPath.empty()) {
      t.Text(r.MainDirPath);
      if (!r.GenDirPath.empty()) {
        t.Text(r.GenDirPath);
        t.Text(r.BbsSysopName);
        t.Text(r.UserAlias);
        t.Text(r.EventTime);
        t.YesNo(r.ErrorCorrected, 1);
        t.Text(r.AnsiSupportedText);
        t.Text(r.RecordLockingText);
        t.Number(r.DefaultColor);
        t.Number(r.TimeCredits);
        t.Text(r.LastFileScanDate);
        t.Text(r.LogonTimeText);
        t.Text(r.LastCallTime);
        t.Number(r.MaxDailyFiles);
        t.Number(r.FilesToday);
        t.Number(r.UploadKTotal);
        t.Number(r.DownloadKTotal);
        t.Text(r.UserComment);
        t.Number(r.DoorsOpened);
        t.Number(r.MessagesLeft);
      }
    }
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
