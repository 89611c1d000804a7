// SysopBreak: the dialogue's place kept while the sysop chats or is in the
// shell, and given back when the sysop returns.
#include <string>

#include "display/DISPLAY.h"
#include "display/SCRSAVE.h"
#include "framework/pause.h"
#include "framework/sysop.h"

namespace gatewright {

SysopBreak::SysopBreak(Door& d) {
  SCRSAVE(d, image_);
  row_ = d.CurRow;
  col_ = d.CurCol;
  line_ = d.InputText;
}

void SysopBreak::Resume(Door& d) {
  PressEnter(d);
  RedrawScreen(d, image_);
  d.CurRow = row_;
  d.CurCol = col_;
  DisplayText(d, std::string(), 15, 0, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
  d.InputText = line_;
}

}  // namespace gatewright
