// tallimar CONFIG [switches]: wires the Linux services into one Door and runs
// the order dialogue. Every end arrives here as a DoorEnd; the destructors on
// the way out release the caller's port and give the terminals back. The
// program's own options (--check, --attach, --seal-ledger, ...) are one table, kOptions.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/attach.h"
#include "app/check_command.h"
#include "app/deliver_test_command.h"
#include "app/seal_ledger_command.h"
#include "app/unseal_command.h"
#include "comm/caller_charset.h"
#include "comm/link_address.h"
#include "comm/posix_serial_kit.h"
#include "comm/signal_pipe.h"
#include "console/console_screen.h"
#include "console/console_select.h"
#include "console/console_socket.h"
#include "console/posix_console.h"
#include "display/DISPLAY.h"
#include "door.h"
#include "framework/command_line.h"
#include "framework/exit.h"
#include "order/delivery.h"
#include "order/dialogue.h"
#include "platform/debug_log.h"
#include "platform/fd_write.h"
#include "platform/posix_clock.h"
#include "platform/posix_command_starter.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "platform/posix_shell_runner.h"
#include "platform/posix_waiter.h"
#include "platform/system_log.h"
#include "text/dos_error.h"

namespace tallimar {
namespace {

// An inherited descriptor that can carry a call: open, a socket or a
// terminal, and not the sysop's console.
bool UsableCallerHandle(int fd, const PosixConsole& console) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  if (!S_ISSOCK(st.st_mode) && !isatty(fd)) return false;
  return !(console.Attached() && SameDevice(fd, console.Fd()));
}

// Keeps the console off the device the port is about to open, before either
// of them takes raw mode.
void RefuseConsoleForPort(PosixConsole& console, const Environment& env, const Door& d,
                          int port) {
  try {
    std::string text = d.ConnectionOverride.empty() ? PortAddressText(env, port)
                                                    : d.ConnectionOverride;
    LinkAddress address = ParseLinkAddress(text);
    if (address.kind == LinkAddress::Kind::kDescriptor) {
      console.RefuseIfSame(address.number);
    } else if (address.kind == LinkAddress::Kind::kDevice) {
      int fd = open(address.path.c_str(), O_PATH | O_CLOEXEC);
      if (fd >= 0) {
        console.RefuseIfSame(fd);
        close(fd);
      }
    }
  } catch (const DosError&) {
    // The port open that follows reports a bad address itself.
  }
}

// How long a lock is waited for once the call is over.
constexpr int64_t kLockAfterTheCallMs = 1000;

// The node the console socket is named after: the drop file's node line as
// it reads when that is beyond what the record's node number holds.
int SocketNode(const CallerRecord& r) {
  if (r.NodeNumber == INT16_MAX && r.NodeNumberRead > INT16_MAX) return r.NodeNumberRead;
  return r.NodeNumber;
}

int RunDoor(const std::vector<std::string>& args) {
  PosixClock clock;
  PosixEnvironment env;
  OpenDebugLog(env);
  OpenSystemLog();
  DebugLog("start, pid " + std::to_string(getpid()));
  PosixFileService files(env);
  ConsoleScreen screen;
  SignalPipe signals;
  CommandLine cl = ParseCommandLine(args);
  std::unique_ptr<PosixConsole> console =
      OpenConsole(screen, clock, env, cl.local, cl.fossil);
  if (cl.local && !console->Attached()) {
    // The console is the caller of a local run: without a terminal on
    // standard input and output (or one named) the door would run blank and
    // deaf until killed.
    WriteAll(2,
             "tallimar: LOCAL needs a terminal for the console: standard input and output, "
             "or GATEWRIGHT_CONSOLE\n");
    return 1;
  }
  PosixSerialKit kit(env, signals);
  // A lock another process holds on a shared file (the ledger, the error log,
  // the users file) is waited for while the signals and the caller's line are
  // watched. The BBS's SIGTERM or SIGHUP, or a hang-up, is only recorded
  // there: the wait goes on, so an order the caller confirmed still reaches
  // the ledger, and the door takes its carrier-loss path once the append is
  // done. Once the call is over another node's lock is given a second more,
  // not ten: the BBS kills a door a few seconds after the call.
  int64_t call_over_at = -1;
  files.SetLockWait(clock, [&](int64_t ms, int64_t waited_ms) {
    const int64_t began = clock.MonotonicMs() - waited_ms;
    pollfd p[2] = {{signals.Fd(), POLLIN, 0}, {kit.PollFd(), POLLRDHUP, 0}};
    const nfds_t n = p[1].fd >= 0 ? 2 : 1;
    if (poll(p, n, int(ms)) > 0) {
      if (p[0].revents) signals.Drain();
      if (n == 2 && p[1].revents) kit.NoteHangUp(p[1].revents);
    }
    if (!signals.Term() && kit.ComCarrierLost() == 0) return true;
    const int64_t now = clock.MonotonicMs();
    if (call_over_at < 0) call_over_at = now;
    return now < std::max(call_over_at, began) + kLockAfterTheCallMs;
  });
  // In a local run the console is the caller: its hang-up ends the call.
  if (cl.local) kit.SetLocalCaller([&] { return console->HungUp(); });
  PosixWaiter waiter(clock, kit, *console, signals, [&] { return console->Fd(); });
  waiter.SetJobControl(
      [&] {
        kit.StopLine();
        console->StopForJobControl();
        raise(SIGSTOP);
      },
      [&] {
        kit.ContinueLine();
        console->ContinueAfterStop();
        console->Render();
      });
  const bool local = cl.local;
  PosixShellRunner shell([&] { return console->Attached() ? console->DevicePath() : std::string(); },
                         [&] { return kit.PollFd(); }, signals.Fd(),
                         [&] {
                           signals.Drain();
                           return signals.Term() || (local && signals.Hup());
                         });

  // The caller's character set is applied above the line, so every send and
  // every key passes it; start-up asks the terminal which one it is.
  CharsetKit caller(kit);
  // A character set the sysop set holds from the first byte, start-up's
  // messages included.
  if (ReadCharsetSetting(env) == CharsetSetting::kUtf8) {
    caller.SetCallerCharset(CallerCharset::kUtf8);
  }
  Door d(Platform{clock, files, env, screen, *console, *console, caller, waiter, shell});
  d.args = args;
  PosixCommandStarter commands;
  d.commands = &commands;
  if (char dir[4096]; getcwd(dir, sizeof dir)) d.DoorDirectory = dir;
  d.CallerHandleUsable = [&](int fd) { return UsableCallerHandle(fd, *console); };
  d.BeforePortOpen = [&](int port) { RefuseConsoleForPort(*console, env, d, port); };
  // A remote run with no console terminal offers its console on the console
  // socket from the first wait after the caller's line is open (the node is
  // known then).
  ConsoleWatch watch(*console, env, [&d] {
    return d.rec.UserName + ", " + std::to_string(d.rec.TimeLeft) + " minutes left";
  });
  waiter.SetExtraWatch(
      [&](pollfd* fds) {
        if (!cl.local && kit.PollFd() >= 0) watch.Offer(SocketNode(d.rec));
        return watch.Fill(fds);
      },
      [&](const pollfd* fds, int n) { watch.Serve(fds, n); });
  // A shell on an attached console is relayed while it runs; the socket still
  // takes a new console (a takeover) and answers --list meanwhile.
  shell.SetRelay(
      [&](pollfd* fds) {
        const int n = console->RelayFds(fds);
        return n + watch.Fill(fds + n);
      },
      [&](const pollfd* fds, int n) {
        console->ServeRelay(fds, n);
        watch.Serve(fds, n);
      });

  const int code = RunToEnd(d, [&] { RunOrderDialogue(d); });
  kit.Flush();
  console->Render();
  DebugLog("end, exit code " + std::to_string(code));
  return code;
}

// The usage text's first line: the door run itself.
constexpr std::string_view kDoorUsage =
    "usage: tallimar CONFIG [LOCAL] [/FD] [/IRQ]   run the door\n";

int RunAttach(const std::vector<std::string>& args) {
  PosixEnvironment env;
  return AttachMain({args.begin() + 1, args.end()}, env);
}

int RunHelp(const std::vector<std::string>& args);

int RunSupervise(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  return RunSupervisor(DeliveryEnded);
}

int RunVersion(const std::vector<std::string>&) {
  fputs("tallimar " TALLIMAR_VERSION "\n", stdout);
  return 0;
}

/// One option of the program: the first word, its lines of the usage text
/// (none for an alias), and what runs it with the whole command line.
struct Option {
  std::string_view word;
  std::string_view usage;
  int (*run)(const std::vector<std::string>& args);
};

constexpr Option kOptions[] = {
    {"--attach",
     "       tallimar --attach [NODE]               attach this terminal to a running\n"
     "                                              door's console (Ctrl-] detaches)\n"
     "       tallimar --attach --list               list the running nodes\n",
     RunAttach},
    {"--check",
     "       tallimar --check CONFIG [--node N]     check a setup before the first caller\n",
     RunCheckCommand},
    {"--deliver-test",
     "       tallimar --deliver-test                run the delivery command once with a\n"
     "                                              sample order (TALLIMAR_TEST=1)\n",
     RunDeliverTestCommand},
    {"--unseal",
     "       tallimar --unseal IDENTITY [DIR]       print the ledger lines of sealed orders\n",
     RunUnsealCommand},
    {"--seal-ledger",
     "       tallimar --seal-ledger                 seal the ledger's card numbers left in\n"
     "                                              the clear, and mask them\n",
     RunSealLedgerCommand},
    {"--version", "       tallimar --version                     the name and version\n",
     RunVersion},
    {"--help", "       tallimar --help                        this text\n", RunHelp},
    {"-h", "", RunHelp},
    // Internal: the delivery supervisor, run afresh by the door (no usage line).
    {kSuperviseSwitch, "", RunSupervise},
};

std::string UsageText() {
  std::string text(kDoorUsage);
  for (const Option& option : kOptions) text += option.usage;
  return text;
}

int RunHelp(const std::vector<std::string>&) {
  fputs(UsageText().c_str(), stdout);
  return 0;
}

// A command line the program does not take: named in one line, then the
// usage, before anything is opened or written.
int UsageError(const std::string& word) {
  std::string text = word.empty() ? std::string() : "tallimar: unknown option \"" + word + "\"\n";
  WriteAll(2, text + UsageText());
  return 2;
}

}  // namespace
}  // namespace tallimar

int main(int argc, char** argv) {
  // The door's memory holds card numbers, and --unseal's the sysop's key: no
  // run leaves a core file, and no other process of the account may read it.
  const struct rlimit noCore {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return tallimar::UsageError("");
  if (args[0].starts_with("-")) {
    for (const tallimar::Option& option : tallimar::kOptions) {
      if (args[0] == option.word) return option.run(args);
    }
    return tallimar::UsageError(args[0]);
  }
  // A mistyped option after the configuration path would otherwise start a
  // door that ignores it.
  if (std::string word = tallimar::StrayOptionWord(args); !word.empty()) {
    return tallimar::UsageError(word);
  }
  try {
    return tallimar::RunDoor(args);
  } catch (const tallimar::DosError&) {
    // Nothing is wired yet (no signal pipe could be made): no door to report with.
    return 1;
  }
}
