// USERINFO.DAT write-back: its 19 lines only; the DOOR.SYS read with it stays as it was.
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {

void WriteUserinfoDat(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(75, [&] {
    DropFileText t(r);
    t.Text(r.UserName);
    t.Text(r.BaudRate);
    t.Text(r.CallInfoLine27);
    t.Text(r.AnsiSupportedText);
    t.YesNo(r.ErrorCorrected, 1);
    t.Text(r.LogonTimeLine);
    t.Text(r.CallInfoLine10);
    t.Number(r.TimeLeft);
    t.Text(r.UserInfoLine9);
    t.Number(r.UserInfoLine10);
    t.Number(r.UserInfoLine11);
    t.Text(r.UserInfoLine12);
    t.Number(r.UserInfoLine13);
    t.Text(r.CallInfoLine36);
    t.Text(r.UserAlias);
    t.Text(r.UserInfoLine16);
    t.Number(r.UserInfoLine17);
    t.Number(r.UserInfoLine18);
    t.Text(TrimBlanks(r.LastFileScanDate));
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
