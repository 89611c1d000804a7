// A second door on the framework, as small as a door can be: it greets the
// caller by the name in the drop file, shows the minutes left, asks one
// question and writes the drop file back. It stands on the framework, display
// and drop-file rooms alone (nothing of the order door), so it shows what
// any door gets from them: start-up from the configuration and the drop
// file, the status line, the sysop's keys (F1 to F10, chat, shell), the
// watches (keyboard time-out, time limit, carrier loss), the caller's
// character set, and the fatal-error path with its GATEWR.ERR line.
//
//   greeter CONFIG [LOCAL] [/FD]     lines 1 to 4 of CONFIG: drop file, BBS,
//                                    sysop's first and last name
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comm/caller_charset.h"
#include "comm/posix_serial_kit.h"
#include "comm/signal_pipe.h"
#include "console/console_screen.h"
#include "console/console_select.h"
#include "console/posix_console.h"
#include "display/DISPLAY.h"
#include "door.h"
#include "framework/command_line.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "framework/startup.h"
#include "platform/posix_clock.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "platform/posix_shell_runner.h"
#include "platform/posix_waiter.h"
#include "text/text_util.h"

namespace {

using namespace tallimar;

// Colours of the console palette: 7 grey, 11 light cyan, 14 yellow, 15 white.
constexpr int kGrey = 7, kCyan = 11, kYellow = 14, kWhite = 15, kBlack = 0;

// One line at the tracked position, then a line end.
void Say(Door& d, const std::string& text, int fg) {
  DisplayText(d, text, fg, kBlack, 0, 0, 0, 0, 1, 0, 0, 0);
}

// What the door does once the framework has started it.
[[noreturn]] void Greet(Door& d) {
  d.DoorName = "Greeter";
  d.DoorVersion = "1.0";
  StartDoor(d);  // command line, configuration, drop file, the caller's line
  DetectAnsi(d);
  ClearScreen(d);
  const std::string first = TrimBlanks(d.rec.FirstName).empty() ? d.rec.UserName : d.rec.FirstName;
  NewLines(d, 1);
  Say(d, "Hello, " + TrimBlanks(first) + ", and welcome to " + d.rec.BbsDisplayName + ".", kYellow);
  Say(d, "You have " + std::to_string(d.rec.TimeLeft) + " minutes left today.", kGrey);
  NewLines(d, 1);
  // One question through the framework's input: line editing, the sysop's
  // keys and every watch act while the caller types. 60 s to answer; on a
  // time-out InputText is "-1".
  GetInput(d, 30, 60, kWhite, kBlack, 0, "What is your favourite colour? ", kCyan, kBlack, 0, 0, 1);
  NewLines(d, 1);
  if (d.InputText == "-1" || TrimBlanks(d.InputText).empty()) {
    Say(d, "No colour today, then.", kGrey);
  } else {
    Say(d, TrimBlanks(d.InputText) + " it is. Goodbye!", kGrey);
  }
  // The drop file written back with the time used, the port given back.
  ExitDoor(d, "N");
}

int Run(const std::vector<std::string>& args) {
  PosixClock clock;
  PosixEnvironment env;
  PosixFileService files(env);
  ConsoleScreen screen;
  SignalPipe signals;
  CommandLine cl = ParseCommandLine(args);
  std::unique_ptr<PosixConsole> console = OpenConsole(screen, clock, env, cl.local, cl.fossil);
  PosixSerialKit kit(env, signals);
  if (cl.local) kit.SetLocalCaller([&] { return console->HungUp(); });
  // Every wait of the door: the caller's line, the console's keys, the signals.
  PosixWaiter waiter(clock, kit, *console, signals, [&] { return console->Fd(); });
  const bool local = cl.local;
  PosixShellRunner shell(
      [&] { return console->Attached() ? console->DevicePath() : std::string(); },
      [&] { return kit.PollFd(); }, signals.Fd(),
      [&] {
        signals.Drain();
        return signals.Term() || (local && signals.Hup());
      });
  CharsetKit caller(kit);
  Door d(Platform{clock, files, env, screen, *console, *console, caller, waiter, shell});
  d.args = args;
  if (char dir[4096]; getcwd(dir, sizeof dir)) d.DoorDirectory = dir;

  // The end the dialogue takes: ExitDoor's, or the fatal-error path's.
  const int code = RunToEnd(d, [&] { Greet(d); });
  kit.Flush();
  console->Render();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: greeter CONFIG [LOCAL] [/FD]\n", stderr);
    return 2;
  }
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
