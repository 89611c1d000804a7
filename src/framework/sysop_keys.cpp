#include "framework/sysop_keys.h"

#include <string>

#include "display/DISPLAY.h"
#include "framework/exit.h"
#include "framework/sysop.h"

namespace gatewright {

namespace {

void Toggle(int16_t& flag) { flag = flag == -1 ? int16_t(0) : int16_t(-1); }

// The key legend shows the toggles, so it is drawn again with the new value.
void ToggleShown(Door& d, int16_t& flag) {
  Toggle(flag);
  d.HelpShown = 0;
  StatusHelp(d);
}

void ToggleNextFlag(Door& d, const char* letter) {
  CallerRecord& r = d.rec;
  if (!PcboardStatusRows(r.DropFileKind)) return;
  r.SysopNextFlag = r.SysopNextFlag == letter ? " " : letter;
  if (r.LocalDisplay == -1) StatusLine(d);
}

}  // namespace

void ToggleLocalDisplay(Door& d) {
  ConsoleScreen& s = d.screen;
  if (d.rec.LocalDisplay != 0) {
    d.rec.LocalDisplay = 0;
    s.SetWindow(1, 25);
    s.SetColor(0x07);
    s.SetCursor(1, 1);
    s.ShowCursor(false);
    s.ClearWindow();
    return;
  }
  d.rec.LocalDisplay = -1;
  s.SetWindow(1, 25);
  s.SetCursor(24, 1);
  s.ShowCursor(true);
  // The status rows are painted as cells: writing the last cell of row 25
  // through the console would scroll the screen.
  s.PutText(24, 1, std::string(80, ' '), 0x70);
  s.SetCursor(25, 1);
  s.PutText(25, 1, std::string(80, ' '), 0x70);
  s.SetColor(0x07);
  s.SetWindow(1, 23);
  s.SetCursor(1, 1);
  s.ShowCursor(true);
  StatusLine(d);
}

bool DispatchSysopKey(Door& d, int code) {
  CallerRecord& r = d.rec;
  switch (code) {
    case kKeyUp:
      r.TimeAdjustMinutes = int16_t(r.TimeAdjustMinutes - 5);
      StatusLine(d);
      break;
    case kKeyDown:
      r.TimeAdjustMinutes = int16_t(r.TimeAdjustMinutes + 5);
      StatusLine(d);
      break;
    case kKeyLeft:
      r.SecurityLevel = int32_t(int64_t(r.SecurityLevel) - 1);
      StatusLine(d);
      break;
    case kKeyRight:
      r.SecurityLevel = int32_t(int64_t(r.SecurityLevel) + 1);
      StatusLine(d);
      break;
    case kKeyHome: StatusHelp(d); break;
    case kKeyF3: ToggleShown(d, r.PrinterOn); break;
    case kKeyF4: ToggleShown(d, r.PageBellOn); break;
    case kKeyF7: ToggleShown(d, r.CallerAlarmOn); break;
    case kKeyF5: SysopShell(d); break;
    case kKeyF8: ExitDoor(d, "Y");
    case kKeyF9: ToggleLocalDisplay(d); break;
    case kKeyF10:
      if (d.ChatActive != 1) SysopChat(d);
      break;
    case kKeyAltX: ToggleNextFlag(d, "X"); break;
    case kKeyAltN: ToggleNextFlag(d, "N"); break;
    case kKeyEsc:
      if (d.ChatActive == 1) {
        d.InputText = kEscStr;
        return true;
      }
      break;
    default: break;
  }
  return false;
}

}  // namespace gatewright
