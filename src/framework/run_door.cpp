#include "framework/run_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "comm/caller_charset.h"
#include "comm/link_address.h"
#include "comm/posix_serial_kit.h"
#include "comm/signal_pipe.h"
#include "console/console_screen.h"
#include "console/console_select.h"
#include "console/console_socket.h"
#include "console/posix_console.h"
#include "framework/command_line.h"
#include "framework/exit.h"
#include "platform/debug_log.h"
#include "platform/fd_write.h"
#include "platform/posix_clock.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "platform/posix_shell_runner.h"
#include "platform/posix_waiter.h"
#include "platform/program_name.h"
#include "platform/system_log.h"
#include "text/dos_error.h"

namespace gatewright {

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

// The debug log and the system log, open before anything else is made.
bool OpenLogs(DebugLog& log, const Environment& env) {
  log.Open(env);
  OpenSystemLog();
  log.Write("start, pid " + std::to_string(getpid()));
  return true;
}

// The Linux services of one run, made in the order they stand on each
// other, and the Door over them.
class Wiring {
 public:
  explicit Wiring(const std::vector<std::string>& args);
  int Run(const DoorMain& door_main);

 private:
  void WireLockWait();
  void WireJobControl();
  void WireConsoleWatch();
  bool ShellEnds();

  PosixClock clock_;
  PosixEnvironment env_;
  // The run's debug log: opened here, first, and handed to every service
  // that writes to it; closed when the run is over.
  DebugLog log_;
  bool logs_ = OpenLogs(log_, env_);
  PosixFileService files_{env_, log_};
  ConsoleScreen screen_;
  SignalPipe signals_;
  CommandLine cl_;
  std::unique_ptr<PosixConsole> console_;
  PosixSerialKit kit_{env_, signals_};
  PosixWaiter waiter_;
  PosixShellRunner shell_;
  // The caller's character set is applied above the line, so every send and
  // every key passes it; start-up asks the terminal which one it is.
  CharsetKit caller_{kit_};
  Door d_;
  ConsoleWatch watch_;
  int64_t call_over_at_ = -1;
};

Wiring::Wiring(const std::vector<std::string>& args)
    : cl_(ParseCommandLine(args)),
      console_(OpenConsole(screen_, clock_, env_, cl_.local, cl_.fossil)),
      waiter_(clock_, kit_, *console_, signals_, [this] { return console_->Fd(); }),
      shell_([this] { return console_->Attached() ? console_->DevicePath() : std::string(); },
             [this] { return kit_.PollFd(); }, signals_.Fd(), [this] { return ShellEnds(); }),
      d_(Platform{clock_, files_, env_, screen_, *console_, *console_, caller_, waiter_, shell_,
                  log_}),
      watch_(
          *console_, env_,
          [this] {
            return d_.rec.UserName + ", " + std::to_string(d_.rec.TimeLeft) + " minutes left";
          },
          log_) {
  // A character set the sysop set holds from the first byte, start-up's
  // messages included.
  if (ReadCharsetSetting(env_) == CharsetSetting::kUtf8) {
    caller_.SetCallerCharset(CallerCharset::kUtf8);
  }
  d_.args = args;
  if (char dir[4096]; getcwd(dir, sizeof dir)) d_.DoorDirectory = dir;
  d_.CallerHandleUsable = [this](int fd) { return UsableCallerHandle(fd, *console_); };
  d_.BeforePortOpen = [this](int port) { RefuseConsoleForPort(*console_, env_, d_, port); };
  // In a local run the console is the caller: its hang-up ends the call.
  if (cl_.local) kit_.SetLocalCaller([this] { return console_->HungUp(); });
  WireLockWait();
  WireJobControl();
  WireConsoleWatch();
}

// The BBS's SIGTERM ends a shell the sysop runs; in a local run so does a
// hang-up of the console.
bool Wiring::ShellEnds() {
  signals_.Drain();
  return signals_.Term() || (cl_.local && signals_.Hup());
}

// A lock another process holds on a shared file (a ledger, the error log,
// the users file) is waited for while the signals and the caller's line are
// watched. The BBS's SIGTERM or SIGHUP, or a hang-up, is only recorded
// there: the wait goes on, so what the caller confirmed still reaches its
// file, and the door takes its carrier-loss path once the append is done.
// Once the call is over another node's lock is given a second more, not
// ten: the BBS kills a door a few seconds after the call.
void Wiring::WireLockWait() {
  files_.SetLockWait(clock_, [this](int64_t ms, int64_t waited_ms) {
    const int64_t began = clock_.MonotonicMs() - waited_ms;
    pollfd p[2] = {{signals_.Fd(), POLLIN, 0}, {kit_.PollFd(), POLLRDHUP, 0}};
    const nfds_t n = p[1].fd >= 0 ? 2 : 1;
    if (poll(p, n, int(ms)) > 0) {
      if (p[0].revents) signals_.Drain();
      if (n == 2 && p[1].revents) kit_.NoteHangUp(p[1].revents);
    }
    if (!signals_.Term() && kit_.ComCarrierLost() == 0) return true;
    const int64_t now = clock_.MonotonicMs();
    if (call_over_at_ < 0) call_over_at_ = now;
    return now < std::max(call_over_at_, began) + kLockAfterTheCallMs;
  });
}

void Wiring::WireJobControl() {
  waiter_.SetJobControl(
      [this] {
        kit_.StopLine();
        console_->StopForJobControl();
        raise(SIGSTOP);
      },
      [this] {
        kit_.ContinueLine();
        console_->ContinueAfterStop();
        console_->Render();
      });
}

// A remote run with no console terminal offers its console on the console
// socket from the first wait after the caller's line is open (the node is
// known then). A shell on an attached console is relayed while it runs; the
// socket still takes a new console (a takeover) and answers --list meanwhile.
void Wiring::WireConsoleWatch() {
  waiter_.SetExtraWatch(
      [this](pollfd* fds) {
        if (!cl_.local && kit_.PollFd() >= 0) watch_.Offer(SocketNode(d_.rec));
        return watch_.Fill(fds);
      },
      [this](const pollfd* fds, int n) { watch_.Serve(fds, n); });
  shell_.SetRelay(
      [this](pollfd* fds) {
        const int n = console_->RelayFds(fds);
        return n + watch_.Fill(fds + n);
      },
      [this](const pollfd* fds, int n) {
        console_->ServeRelay(fds, n);
        watch_.Serve(fds, n);
      });
}

int Wiring::Run(const DoorMain& door_main) {
  if (cl_.local && !console_->Attached()) {
    // The console is the caller of a local run: without a terminal on
    // standard input and output (or one named) the door would run blank and
    // deaf until killed.
    WriteAll(2, ProgramName() +
                    ": LOCAL needs a terminal for the console: standard input and output, "
                    "or GATEWRIGHT_CONSOLE\n");
    return 1;
  }
  const int code = RunToEnd(d_, [&] {
    door_main(d_);
    ExitDoor(d_, "N");
  });
  kit_.Flush();
  console_->Render();
  log_.Write("end, exit code " + std::to_string(code));
  return code;
}

}  // namespace

int RunDoor(const std::vector<std::string>& args, const DoorMain& door_main) {
  try {
    Wiring wiring(args);
    return wiring.Run(door_main);
  } catch (const DosError&) {
    // Nothing is wired yet (no signal pipe could be made): no door to report with.
    return 1;
  }
}

int RunDoor(int argc, char** argv, const DoorMain& door_main) {
  if (!ProgramNameSet() && argc > 0 && argv[0] != nullptr) {
    const std::string_view path = argv[0];
    SetProgramName(path.substr(path.rfind('/') + 1));
  }
  if (argc < 2) {
    WriteAll(2, "usage: " + ProgramName() + " CONFIG [LOCAL] [/FD]\n");
    return 2;
  }
  return RunDoor(std::vector<std::string>(argv + 1, argv + argc), door_main);
}

}  // namespace gatewright
