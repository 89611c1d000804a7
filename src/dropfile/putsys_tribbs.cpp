// TRIBBS.SYS write-back: 18 lines.
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {

void WriteTribbsSys(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(73, [&] {
    DropFileText t(r);
    t.Number(r.UserRecordNumber);
    t.Text(r.UserName);
    t.Text(r.UserPassword);
    t.Number(r.SecurityLevel);
    t.Text(r.ExpertMode);
    t.YesNo(r.AnsiOn, -1);
    t.Number(r.TimeLeft);
    t.Text(r.HomePhone);
    t.Text(r.UserCity);
    t.Text(r.BirthDate);
    t.Number(r.NodeNumber);
    t.Number(r.ComPort);
    t.Text(r.BaudRate == "LOCAL" ? "0" : r.BaudRate);
    t.Text(r.DteRate == "LOCAL" ? "0" : r.DteRate);
    t.Text(r.TriBbsLine15);
    t.YesNo(r.ErrorCorrected, -1);
    t.Text(r.BbsName);
    t.Text(r.SysopName);
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
