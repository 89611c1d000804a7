// SysopShell: the sysop leaves to the command interpreter on the console
// while the caller waits. The caller's line is watched meanwhile: a hang-up
// ends the door at once, without waiting for the shell.
#include <string>

#include "display/DISPLAY.h"
#include "display/SCRSAVE.h"
#include "framework/input.h"
#include "framework/pause.h"
#include "framework/sysop.h"
#include "framework/watches.h"

namespace tallimar {

void SysopShell(Door& d) {
  ScreenImage image{};
  SCRSAVE(d, image, 0, 1);
  int16_t keptRow = d.CurRow, keptCol = d.CurCol;
  std::string keptLine = d.InputText;

  NewLines(d, 1);
  DisplayText(d, std::string("Sysop has exited to DOS ..."), 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  NewLines(d, 1);
  d.screen.SetWindow(1, 25);
  d.screen.ClearAll();

  d.comm.Flush();
  d.terminal.Render();
  d.terminal.Suspend();
  ShellRunner::Outcome outcome = d.shell.RunInteractive();
  d.terminal.Resume();
  if (outcome == ShellRunner::Outcome::kCallGone) OnCarrierLost(d);

  d.screen.ClearAll();
  d.screen.SetWindow(1, 23);
  d.LastKeyTime = SecondsOfDay(d);
  d.LastKeyMono = d.clock.MonotonicMs();
  ClearScreen(d);
  NewLines(d, 2);
  DisplayText(d, std::string("I'm back. Thanks for waiting!"), 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  PressEnter(d);
  RedrawScreen(d, image);
  d.CurRow = keptRow;
  d.CurCol = keptCol;
  DisplayText(d, std::string(), 15, 0, 0, 0, d.CurRow, d.CurCol, 0, 0, 0, 0);
  d.InputText = keptLine;
}

}  // namespace tallimar
