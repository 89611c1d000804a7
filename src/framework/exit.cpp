// The door's ways out. Both end by throwing DoorEnd; main catches it, and the
// destructors on the way release the port and restore the terminals.
#include "framework/exit.h"

#include <exception>
#include <string>

#include "display/CLREOL.h"
#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "door_end.h"
#include "dropfile/PUTSYS.h"
#include "framework/local_notice.h"
#include "framework/startup.h"
#include "text/numeric.h"
#include "text/text_util.h"

namespace gatewright {

namespace {

// Leading blanks that centre a line for a caller without cursor positioning.
std::string CentringPad(std::string plain) {
  if (plain.size() > 78) plain.resize(78);
  auto pad = int(RoundHalfEven((80.0 - double(plain.size())) / 2.0));
  return std::string(size_t(pad), ' ');
}

// A centred line lands in the middle of a row that may still hold a question,
// an answer or a board's footer: the row is cleared first, on both screens.
void ClearFarewellRow(Door& d) {
  CLREOL(d, d.CurRow, 1, 0);
}

void Farewell(Door& d) {
  bool ansi = d.rec.AnsiOn == -1;
  std::string name = TrimBlanks(d.rec.BbsDisplayName);
  NewLines(d, 1);
  std::string thanks = "Thank you for using ^" + d.DoorName + "^";
  if (ansi) {
    ClearFarewellRow(d);
    DisplayText(d, thanks, 14, 0, 0, 0, 0, 0, 1, 1, 0, 1);
  } else {
    DisplayText(d, CentringPad("Thank YOU FOR USING " + d.DoorName) + thanks, 14, 0, 0, 0, 0, 0,
                1, 0, 0, 1);
  }
  NewLines(d, 1);
  std::string wait = "Please wait while |" + name + "| reloads.";
  if (ansi) {
    ClearFarewellRow(d);
    DisplayText(d, wait, 11, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  } else {
    DisplayText(d, CentringPad("PLEASE WAIT WHILE " + name + " RELOADS.") + wait, 11, 0, 0, 0, 0,
                0, 0, 0, 0, 1);
  }
  DisplayText(d, std::string(" "), 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
}

void WriteBackFailed(Door& d) {
  d.screen.Beep();
  d.screen.ClearWindow();
  BigText(d, "ERROR!", "#", 8, 20, PackAttr(31, 4));
  d.screen.SetCursor(20, 20);
  LocalNotice(d, "Error writing System File!!");
  PauseAfterLastScreen(d, 4);
}

}  // namespace

void ExitDoor(Door& d, std::string_view mode) {
  d.ending = true;
  d.comm.Ending();
  CloseConfig(d);
  if (d.LocalSwitch) {
    // No drop file was read, so there is nothing to write back. The line
    // may land on a row of the last screen: it is cleared, so the notice
    // does not run into what the row held.
    d.screen.LineEnd();
    d.screen.EraseToEndOfLine();
    LocalNotice(d, "Returning you to DOS");
  } else {
    if (UpperAscii(mode) == "Y") {
      Farewell(d);
      MarkLastScreen(d);
    }
    if (!WriteDropFile(d)) WriteBackFailed(d);
  }
  // After the write-back: a board that kills the door during the hold
  // loses nothing.
  HoldLastScreen(d);
  if (d.rec.LocalMode == 0) d.comm.ComClose();
  CloseConfig(d);
  throw DoorEnd{0};
}

void EndAtOnce(Door& d) {
  d.ending = true;
  d.comm.Ending();
  CloseConfig(d);
  if (d.comm.IsOpen()) d.comm.ComClose();
  throw DoorEnd{0};
}

int RunToEnd(Door& d, const std::function<void()>& dialogue) {
  try {
    dialogue();
  } catch (const DosError& e) {
    try {
      DoorError(d, e);
    } catch (const DoorEnd& end) {
      return end.code;
    }
  } catch (const DoorEnd& e) {
    return e.code;
  } catch (const std::exception& e) {
    // A fault of the program itself still ends through the error path.
    try {
      DoorError(d, 51, 0, e.what());
    } catch (const DoorEnd& end) {
      return end.code;
    }
  }
  return 0;
}

}  // namespace gatewright
