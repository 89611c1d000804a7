// SysopShell: the sysop leaves to the command interpreter on the console
// while the caller waits. The caller's line is watched meanwhile: a hang-up
// ends the door at once, without waiting for the shell and without drawing on
// its terminal.
#include <string>

#include "display/DISPLAY.h"
#include "framework/input.h"
#include "framework/pause.h"
#include "framework/sysop.h"
#include "framework/watches.h"

namespace gatewright {

void SysopShell(Door& d) {
  SysopBreak taken(d);

  NewLines(d, 1);
  DisplayText(d, std::string("Sysop has exited to DOS ..."), 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  NewLines(d, 1);
  d.screen.SetWindow(1, 25);
  d.screen.ClearAll();

  d.comm.Flush();
  d.terminal.Render();
  d.terminal.Suspend();
  ShellRunner::Outcome outcome = d.shell.RunInteractive();
  if (outcome == ShellRunner::Outcome::kCallGone) {
    // The shell goes on with the sysop's terminal as it has it: the door
    // writes the drop file back and ends without touching the console.
    d.terminal.LeaveToShell();
    OnCarrierLost(d);
  }
  d.terminal.Resume();

  d.screen.ClearAll();
  d.screen.SetWindow(1, 23);
  d.LastKeyMono = d.clock.MonotonicMs();
  ClearScreen(d);
  NewLines(d, 2);
  DisplayText(d, std::string("I'm back. Thanks for waiting!"), 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  taken.Resume(d);
}

}  // namespace gatewright
