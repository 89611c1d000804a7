#include "platform/posix_shell_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace gatewright {

namespace {

// Everything the child needs, prepared before fork: after it only
// async-signal-safe calls run, and the child never returns into the door.
struct ChildPlan {
  std::string console;
  std::string shell;
  bool ownSession;  // false: the console is the door's own controlling terminal
};

[[noreturn]] void RunChild(const ChildPlan& plan) {
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  // Ignored signals stay ignored across exec; the shell gets the defaults.
  for (int sig : {SIGPIPE, SIGXFSZ, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    signal(sig, SIG_DFL);
  }
  if (plan.ownSession) {
    setsid();
  } else {
    setpgid(0, 0);
  }
  int fd = open(plan.console.c_str(), O_RDWR);
  if (fd < 0) _exit(127);
  if (plan.ownSession) {
    ioctl(fd, TIOCSCTTY, 0);
  } else {
    // Same terminal as the door: the shell takes the foreground instead.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(fd, getpid());
    signal(SIGTTOU, SIG_DFL);
  }
  for (int target = 0; target <= 2; ++target) {
    if (fd != target && dup2(fd, target) < 0) _exit(127);
  }
  if (fd > 2) close(fd);
  // Everything of the door is close-on-exec; this catches what is not.
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
    long max = sysconf(_SC_OPEN_MAX);
    for (long i = 3; i < (max > 0 ? max : 1024); ++i) close(int(i));
  }
  const char* argv[] = {plan.shell.c_str(), "-i", nullptr};
  execv(plan.shell.c_str(), const_cast<char* const*>(argv));
  _exit(127);
}

bool IsOurControllingTerminal(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ours = tcgetsid(fd) == getsid(0);
  close(fd);
  return ours;
}

void TakeForegroundBack(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, getpgrp());
  sigaction(SIGTTOU, &old, nullptr);
  close(fd);
}

// How long the shell's process group has, after SIGHUP and SIGTERM, before
// SIGKILL ends what is left of it.
constexpr long kShellGraceNs = 2000000000L;

/// The call ended with the sysop's shell still running: nobody is left to
/// type into it, and a program that ignores the console's hang-up would run
/// on, orphaned. Its process group gets SIGHUP and SIGTERM now, and SIGKILL
/// from a process of its own 2 s later, so the door need not stay for it.
void EndShellGroup(pid_t group) {
  kill(-group, SIGHUP);
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);  // a stopped job hears the two only once it runs
  pid_t first = fork();
  if (first < 0) {
    kill(-group, SIGKILL);  // no one to wait the grace out: at once
    return;
  }
  if (first == 0) {
    // The undertaker: its own session, so the board's signal to the door's
    // group leaves it, nothing of the door open, and orphaned at once.
    if (fork() != 0) _exit(0);
    setsid();
    syscall(SYS_close_range, 0U, ~0U, 0U);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    timespec grace{kShellGraceNs / 1000000000L, kShellGraceNs % 1000000000L};
    while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
    }
    kill(-group, SIGKILL);
    _exit(0);
  }
  int status = 0;
  while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
}

// Whether the shell has ended, reaped now; `pid_events` is what poll saw on
// its pidfd (without one, every wake looks).
bool ChildReaped(pid_t pid, int pidfd, short pid_events) {
  if (pidfd >= 0 && !(pid_events & (POLLIN | POLLHUP | POLLERR))) return false;
  int status = 0;
  pid_t w = waitpid(pid, &status, WNOHANG);
  return w == pid || (w < 0 && errno == ECHILD);
}

}  // namespace

std::vector<pollfd> PosixShellRunner::ShellPollSet(int pidfd, int conn, size_t& relay) const {
  std::vector<pollfd> fds;
  fds.push_back({pidfd, POLLIN, 0});
  // Only a hang-up of the caller's line matters here, not its bytes.
  if (conn >= 0) fds.push_back({conn, POLLRDHUP, 0});
  if (signal_fd_ >= 0) fds.push_back({signal_fd_, POLLIN, 0});
  relay = fds.size();
  if (relay_fill_) {
    pollfd more[kMaxRelay];
    const int k = relay_fill_(more);
    fds.insert(fds.end(), more, more + (k < kMaxRelay ? k : kMaxRelay));
  }
  return fds;
}

bool PosixShellRunner::CallEnded(const std::vector<pollfd>& fds, size_t relay, int conn) const {
  bool gone = false;
  for (size_t i = 1; i < relay; ++i) {
    if (fds[i].fd == conn && (fds[i].revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL))) {
      gone = true;
    }
    if (fds[i].fd == signal_fd_ && (fds[i].revents & POLLIN) && call_gone_ && call_gone_()) {
      gone = true;
    }
  }
  return gone;
}

PosixShellRunner::PosixShellRunner(std::function<std::string()> console_path,
                                   std::function<int()> connection_fd, int signal_fd,
                                   std::function<bool()> call_gone)
    : console_path_(std::move(console_path)),
      connection_fd_(std::move(connection_fd)),
      signal_fd_(signal_fd),
      call_gone_(std::move(call_gone)) {}

ShellRunner::Outcome PosixShellRunner::WaitForShell(pid_t pid, int pidfd, bool& reaped) {
  for (;;) {
    const int conn = connection_fd_ ? connection_fd_() : -1;
    size_t relay = 0;
    std::vector<pollfd> fds = ShellPollSet(pidfd, conn, relay);
    // Without a pidfd (an old kernel) the child is looked at four times a second.
    int r = poll(fds.data(), nfds_t(fds.size()), pidfd >= 0 ? -1 : 250);
    if (r < 0 && errno != EINTR) return Outcome::kShellEnded;
    if (ChildReaped(pid, pidfd, fds[0].revents)) {
      reaped = true;
      return Outcome::kShellEnded;
    }
    if (relay_serve_ && fds.size() > relay) {
      relay_serve_(fds.data() + relay, int(fds.size() - relay));
    }
    // The door ends with the call, and the sysop's shell with it.
    if (CallEnded(fds, relay, conn)) return Outcome::kCallGone;
  }
}

ShellRunner::Outcome PosixShellRunner::RunInteractive() {
  ChildPlan plan;
  plan.console = console_path_ ? console_path_() : std::string();
  // Without a console terminal there is nowhere for the sysop to type.
  if (plan.console.empty()) return Outcome::kShellEnded;
  const char* shell = std::getenv("SHELL");
  plan.shell = shell && *shell ? shell : "/bin/sh";
  plan.ownSession = !IsOurControllingTerminal(plan.console);

  pid_t pid = fork();
  if (pid < 0) return Outcome::kShellEnded;
  if (pid == 0) RunChild(plan);

  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  bool reaped = false;
  const Outcome outcome = WaitForShell(pid, pidfd, reaped);
  if (outcome == Outcome::kCallGone && !reaped) {
    EndShellGroup(pid);
    // Reaped now if SIGTERM was enough, so no zombie waits for the door's end.
    waitpid(pid, nullptr, WNOHANG);
  }
  if (pidfd >= 0) close(pidfd);
  if (reaped && !plan.ownSession) TakeForegroundBack(plan.console);
  return outcome;
}

}  // namespace gatewright
