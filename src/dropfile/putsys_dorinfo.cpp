// DORINFOx.DEF write-back: 12 lines, 13 when the file had a 13th.
#include "dropfile/PUTSYS.h"
#include "dropfile/line_reader.h"
#include "dropfile/putsys_text.h"

namespace gatewright {

void WriteDorinfoDef(Door& d) {
  const CallerRecord& r = d.rec;
  AtLocation(40, [&] {
    DropFileText t(r);
    t.Text(TrimBlanks(r.BbsName));
    t.Text(r.BbsSysopFirstName);
    t.Text(r.BbsSysopLastName);
    t.Text(r.LocalMode == 1 ? "COM0" : r.ComPortText);
    t.Text(r.BaudLineText);
    t.Text(r.RecordLockingText);
    t.Text(r.FirstName);
    t.Text(r.LastName);
    t.Text(r.UserCity);
    t.Text(r.GraphicsText);
    t.BlankLedNumber(r.SecurityLevel);
    t.BlankLedNumber(r.TimeLeft);
    if (!r.SfDoorsLine33.empty()) t.Text(r.SfDoorsLine33);
    t.WriteTo(d, r.DropFilePath);
  });
}

}  // namespace gatewright
