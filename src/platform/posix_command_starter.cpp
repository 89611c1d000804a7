#include "platform/posix_command_starter.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "platform/fd_write.h"
#include "platform/posix_clock.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_service.h"
#include "platform/system_log.h"

namespace gatewright {

namespace {

// The most of a command's output that goes into the debug log; the rest is
// read and dropped, so a chatty command neither stalls nor floods the log.
constexpr size_t kOutputLogBytes = 16 * 1024;

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Every signal back to its default and none blocked: a new process must not
// keep the door's handlers, which write to the door's own self-pipe.
void DefaultSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &sa, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Where the command's standard output and error go.
enum class Output { kDebugLog, kStandardError };

// The signal that asked a Run to stop; 0 while none has.
volatile sig_atomic_t g_stop_signal = 0;

void NoteStop(int sig) {
  g_stop_signal = sig;
}

// SIGINT, SIGTERM and SIGHUP noted, not obeyed, while a Run waits: the
// command's own session would not get them, so the run ends it itself.
class StopSignals {
 public:
  StopSignals() {
    g_stop_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = NoteStop;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &old_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction old_[3] {};
};

// The argument list and environment as execve takes them, made before fork
// so the child allocates nothing.
struct ExecArrays {
  std::vector<char*> argv, envp;
  explicit ExecArrays(const DetachedCommand& c) {
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : c.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
};

// The command's output, line by line into the debug log (escaped there):
// at most kOutputLogBytes of log text, its escapes and each line's prefix
// counted, then how many bytes of output were dropped.
class OutputLog {
 public:
  explicit OutputLog(const DebugLog& log) : log_(log) {}
  /// Whether the debug log the output goes to is on.
  bool On() const { return log_.On(); }
  void Add(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\n') {
        Emit();
      } else if (full_ || line_.size() >= kOutputLogBytes) {
        ++dropped_;
      } else {
        line_ += data[i];
      }
    }
  }
  void Finish() {
    if (!line_.empty()) Emit();
    if (dropped_ > 0) {
      log_.Write("delivery output: " + std::to_string(dropped_) + " more bytes dropped");
    }
  }

 private:
  static constexpr std::string_view kPrefix = "delivery output: ";
  void Emit() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    const size_t cost = kPrefix.size() + EscapeForLog(line_).size() + 1;
    if (!full_ && logged_ + cost <= kOutputLogBytes) {
      log_.Write(std::string(kPrefix) + line_);
      logged_ += cost;
    } else {
      full_ = true;
      dropped_ += line_.size() + 1;
    }
    line_.clear();
  }
  const DebugLog& log_;
  std::string line_;
  size_t logged_ = 0;
  size_t dropped_ = 0;
  bool full_ = false;
};

// A write to a command that has closed its input, with SIGPIPE held back:
// whatever this process does with the signal, it must not end it.
ssize_t WriteHeld(int fd, const char* data, size_t n) {
  sigset_t pipe, old, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigpending(&pending);
  const bool already = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  const ssize_t w = ::write(fd, data, n);
  const int err = errno;
  if (w < 0 && err == EPIPE && !already) {
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return w;
}

// Reads what `fd` has now; false at end of file or on an error.
bool ReadSome(int fd, OutputLog& log) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      log.Add(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// One command started and waited for, ending its process group once the
// limit has passed: SIGTERM, then SIGKILL after the grace.
class Supervision {
 public:
  Supervision(const DetachedCommand& c, Output output, const DebugLog& log)
      : c_(c), output_(output), log_(log) {
    end_.limitMs = c.limitMs;
  }
  Supervision(const Supervision&) = delete;
  Supervision& operator=(const Supervision&) = delete;
  ~Supervision() {
    for (int* p : {&in_[0], &in_[1], &err_[0], &err_[1], &out_[0], &out_[1], &null_, &pidfd_}) {
      CloseFd(*p);
    }
  }

  CommandEnd Run() {
    if (!Start()) return end_;
    deadline_ = NowMs() + c_.limitMs;
    while (!Reaped()) Step();
    return Outcome();
  }

 private:
  bool NotStarted() {
    end_.kind = CommandEnd::Kind::kNotStarted;
    end_.code = errno;
    return false;
  }

  bool Start() {
    const bool toLog = output_ == Output::kDebugLog && log_.On();
    if (pipe2(in_, O_CLOEXEC) != 0 || pipe2(err_, O_CLOEXEC) != 0 ||
        (toLog && pipe2(out_, O_CLOEXEC) != 0) ||
        (null_ = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0) {
      return NotStarted();
    }
    const int sink = output_ == Output::kStandardError ? 2 : toLog ? out_[1] : null_;
    ExecArrays arrays(c_);
    pid_ = fork();
    if (pid_ < 0) return NotStarted();
    if (pid_ == 0) Child(sink, arrays);
    CloseFd(in_[0]);
    CloseFd(err_[1]);
    CloseFd(out_[1]);
    CloseFd(null_);
    fcntl(in_[1], F_SETFL, fcntl(in_[1], F_GETFL) | O_NONBLOCK);
    if (out_[0] >= 0) fcntl(out_[0], F_SETFL, fcntl(out_[0], F_GETFL) | O_NONBLOCK);
    pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    if (c_.input.empty()) CloseFd(in_[1]);
    return true;
  }

  [[noreturn]] void Child(int sink, ExecArrays& arrays) {
    // Its own session: no terminal, and a process group of its own that the
    // limit can end whole.
    setsid();
    DefaultSignals();
    dup2(in_[0], 0);
    dup2(sink, 1);
    dup2(sink, 2);
    // Descriptors the BBS handed the door without close-on-exec (a caller's
    // socket among them) stay with the door.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(c_.program.c_str(), arrays.argv.data(), arrays.envp.data());
    const int e = errno;
    (void)!::write(err_[1], &e, sizeof e);
    _exit(127);
  }

  bool Reaped() {
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    return r == pid_ || (r < 0 && errno != EINTR);
  }

  // The limit's next stage: SIGTERM to the group, then SIGKILL after the grace.
  void Escalate(int64_t now) {
    if (stage_ == 0) {
      kill(-pid_, SIGTERM);
      stage_ = 1;
      deadline_ = now + c_.graceMs;
    } else {
      kill(-pid_, SIGKILL);
      stage_ = 2;
      deadline_ = now + 1000;
    }
  }

  void Step() {
    const int64_t now = NowMs();
    if (g_stop_signal != 0 && stage_ == 0 && output_ == Output::kStandardError) {
      end_.interruptedBy = g_stop_signal;
      deadline_ = now;
    }
    if (now >= deadline_) return Escalate(now);
    pollfd p[3];
    nfds_t n = 0;
    int at_in = -1, at_out = -1;
    if (pidfd_ >= 0) p[n++] = {pidfd_, POLLIN, 0};
    if (in_[1] >= 0) p[at_in = int(n++)] = {in_[1], POLLOUT, 0};
    if (out_[0] >= 0) p[at_out = int(n++)] = {out_[0], POLLIN, 0};
    int64_t wait = deadline_ - now;
    // A signal between the check above and the poll is seen within this.
    if (pidfd_ < 0 || output_ == Output::kStandardError) wait = std::min<int64_t>(wait, 50);
    if (poll(p, n, int(wait)) <= 0) return;
    if (at_in >= 0 && p[at_in].revents) Feed();
    if (at_out >= 0 && p[at_out].revents && !ReadSome(out_[0], log_)) CloseFd(out_[0]);
  }

  void Feed() {
    const ssize_t w = WriteHeld(in_[1], c_.input.data() + sent_, c_.input.size() - sent_);
    if (w > 0) sent_ += size_t(w);
    // A command that does not read its input closes it (EPIPE): no fault.
    if (sent_ == c_.input.size() || (w < 0 && errno != EAGAIN && errno != EINTR)) CloseFd(in_[1]);
  }

  CommandEnd Outcome() {
    CloseFd(in_[1]);
    // What it wrote before it ended; a process it left behind holding the
    // pipe is not waited for.
    if (out_[0] >= 0) ReadSome(out_[0], log_);
    CloseFd(out_[0]);
    log_.Finish();
    if (stage_ > 0) kill(-pid_, SIGKILL);  // whatever of its group is still there
    int started = 0;
    fcntl(err_[0], F_SETFL, fcntl(err_[0], F_GETFL) | O_NONBLOCK);
    const bool failedExec = ::read(err_[0], &started, sizeof started) == ssize_t(sizeof started);
    if (failedExec) {
      end_.kind = CommandEnd::Kind::kNotStarted;
      end_.code = started;
    } else if (stage_ > 0 && end_.interruptedBy == 0) {
      end_.kind = CommandEnd::Kind::kTimedOut;
    } else if (WIFSIGNALED(status_)) {
      end_.kind = CommandEnd::Kind::kSignalled;
      end_.code = WTERMSIG(status_);
    } else {
      end_.kind = CommandEnd::Kind::kExited;
      end_.code = WEXITSTATUS(status_);
    }
    return end_;
  }

  const DetachedCommand& c_;
  const Output output_;
  CommandEnd end_;
  int in_[2] = {-1, -1}, err_[2] = {-1, -1}, out_[2] = {-1, -1};
  int null_ = -1, pidfd_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  int stage_ = 0;  // 0 running, 1 SIGTERM sent, 2 SIGKILL sent
  int64_t deadline_ = 0;
  size_t sent_ = 0;
  OutputLog log_;
};

CommandEnd Supervise(const DetachedCommand& c, Output output, const DebugLog& log) {
  return Supervision(c, output, log).Run();
}

// The supervisor's own state: no descriptor of the door's but the debug
// log, `log_fd` (a caller's connection held open here would outlive the
// call), its standard descriptors on /dev/null, default signals.
void BecomeSupervisor(int log_fd) {
  DefaultSignals();
  signal(SIGPIPE, SIG_IGN);
  // The system log's socket goes with the rest, and is made again at the
  // first message.
  closelog();
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  }
  const unsigned keep = log_fd >= 3 ? unsigned(log_fd) : 0;
  if (keep > 3) syscall(SYS_close_range, 3U, keep - 1, 0U);
  syscall(SYS_close_range, keep ? keep + 1 : 3U, ~0U, 0U);
}

// What a supervisor ends with: its own files and clock, a lock another node
// holds on the error log waited for with plain pauses, the door's debug log.
void Ended(const CommandEnded& ended, const CommandEnd& end, const std::vector<std::string>& about,
           const DebugLog& log) {
  PosixEnvironment env;
  PosixClock clock;
  PosixFileService files(env, log);
  files.SetLockWait(clock, [](int64_t ms, int64_t) {
    poll(nullptr, 0, int(ms));
    return true;
  });
  ended(end, about, files, clock, log);
}

bool Executable(const std::string& path, int& err) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    err = EISDIR;
    return false;
  }
  if (access(path.c_str(), X_OK) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace

namespace {

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool TrustedOwner(uid_t uid) {
  return uid == geteuid() || uid == 0;
}

// Why another account could change what the folder `dir` holds (its entry
// `below` among it), or "" when none can: the door's account's or root's,
// and writable by no one else, unless the sticky bit lets each account
// change only its own entries (as in /tmp) and `below` is the door's or root's.
std::string FolderRefusal(const std::string& dir, const struct stat& below) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!TrustedOwner(st.st_uid)) {
    return "its folder " + dir + " belongs to another account (uid " +
           std::to_string(st.st_uid) + ")";
  }
  if ((st.st_mode & 022) == 0) return "";
  if ((st.st_mode & S_ISVTX) && TrustedOwner(below.st_uid)) return "";
  return "its folder " + dir + " has mode " + ModeText(st.st_mode) +
         ": other accounts may replace what it holds";
}

// Every folder above `real` (whose own stat is `st`), up to /.
std::string AncestorsRefusal(const std::string& real, struct stat st) {
  std::string path = real;
  while (path.size() > 1) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    if (std::string why = FolderRefusal(dir, st); !why.empty()) return real + ": " + why;
    if (stat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
    path = dir;
  }
  return "";
}

// The program file itself and every folder above it, up to /.
std::string ChainRefusal(const std::string& real) {
  struct stat st {};
  if (stat(real.c_str(), &st) != 0) return real + ": " + std::strerror(errno);
  if (!TrustedOwner(st.st_uid)) {
    return real + " belongs to another account (uid " + std::to_string(st.st_uid) +
           "): only the door's account's or root's programs are run";
  }
  if (st.st_mode & 022) {
    return real + " has mode " + ModeText(st.st_mode) + ": other accounts may change it";
  }
  return AncestorsRefusal(real, st);
}

// Why the program at `path` must not run with the orders on its input:
// another account could change it, or what a link to it leads to.
std::string ProgramFileRefusal(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path + ": " + std::strerror(errno);
  std::string why = ChainRefusal(real);
  std::free(real);
  if (!why.empty()) return why;
  // A link to the program is only as safe as the folder it sits in.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* realDir = realpath(dir.c_str(), nullptr);
    if (realDir == nullptr) return dir + ": " + std::strerror(errno);
    const std::string folder = realDir;
    std::free(realDir);
    if (std::string w = FolderRefusal(folder, link); !w.empty()) return path + ": " + w;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    if (std::string w = AncestorsRefusal(folder, st); !w.empty()) return path + ": " + w;
  }
  return "";
}

std::string AbsoluteProgram(std::string path) {
  while (path.starts_with("./")) path.erase(0, 2);
  if (!path.starts_with("/")) {
    char dir[4096];
    if (getcwd(dir, sizeof dir)) path = std::string(dir) + "/" + path;
  }
  return path;
}

ProgramLookup Refused(int err, const std::string& what) {
  ProgramLookup found;
  found.dosError = err == EACCES || err == EPERM ? 70 : 53;
  found.why = what + ": " + (err == EISDIR ? std::string("not a regular file") : std::strerror(err));
  return found;
}

// The first executable `name` in the colon-separated `searchPath`, as a shell finds it.
ProgramLookup SearchPath(const std::string& name, std::string_view searchPath) {
  int firstErr = ENOENT, err = 0;
  std::string_view rest = searchPath;
  for (;;) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (Executable(candidate, err)) {
      ProgramLookup found;
      found.path = AbsoluteProgram(candidate);
      return found;
    }
    if (err != ENOENT && err != ENOTDIR && firstErr == ENOENT) firstErr = err;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return Refused(firstErr, name + " (looked for in PATH)");
}

}  // namespace

ProgramLookup PosixCommandStarter::FindProgram(std::string_view word, std::string_view searchPath) {
  const std::string name(word);
  if (name.empty()) return Refused(ENOENT, "an empty program name");
  ProgramLookup found;
  if (name.find('/') != std::string::npos) {
    int err = 0;
    if (!Executable(name, err)) return Refused(err, name);
    found.path = AbsoluteProgram(name);
  } else {
    found = SearchPath(name, searchPath);
    if (!found.path) return found;
  }
  // The orders go to its input: only a program no other account can change runs.
  if (std::string why = ProgramFileRefusal(*found.path); !why.empty()) {
    ProgramLookup refused;
    refused.dosError = 70;
    refused.why = why;
    return refused;
  }
  return found;
}

namespace {

// The supervisor's brief, as the fresh image reads it on its standard input:
// each text as its length, a colon and its bytes; a list as its count first.
void PutText(std::string& out, std::string_view text) {
  out += std::to_string(text.size()) + ":";
  out += text;
}
void PutList(std::string& out, const std::vector<std::string>& list) {
  out += std::to_string(list.size()) + ":";
  for (const std::string& item : list) PutText(out, item);
}

class BriefReader {
 public:
  explicit BriefReader(std::string_view text) : rest_(text) {}
  bool ok() const { return ok_; }
  size_t Number() {
    const size_t colon = rest_.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 12 ||
        rest_.substr(0, colon).find_first_not_of("0123456789") != std::string_view::npos) {
      ok_ = false;
      rest_ = {};
      return 0;
    }
    const size_t n = std::stoull(std::string(rest_.substr(0, colon)));
    rest_.remove_prefix(colon + 1);
    return n;
  }
  std::string Text() {
    const size_t n = Number();
    if (n > rest_.size()) ok_ = false;
    if (!ok_) return "";
    std::string text(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return text;
  }
  std::vector<std::string> List() {
    std::vector<std::string> list;
    for (size_t n = Number(); ok_ && n > 0; --n) list.push_back(Text());
    return list;
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

std::string Brief(const DetachedCommand& c, const std::vector<std::string>& about) {
  std::string out;
  PutText(out, c.program);
  PutList(out, c.args);
  PutList(out, c.environment);
  PutText(out, c.input);
  PutText(out, std::to_string(c.limitMs));
  PutText(out, std::to_string(c.graceMs));
  PutList(out, about);
  return out;
}

// The brief in an unnamed file in memory, as the supervisor's standard input.
int BriefFile(const std::string& brief) {
  const int fd = int(syscall(SYS_memfd_create, "tallimar-supervisor", 0U));
  if (fd < 0) return -1;
  if (WriteAll(fd, brief) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The descriptor the debug log reaches the fresh supervisor on.
constexpr int kLogFd = 3;

// In the supervisor's process, forked from the door: becomes the program run
// afresh, so nothing of the door's memory stays for the command's whole run.
[[noreturn]] void ExecSupervisor(const DetachedCommand& command,
                                 const std::vector<std::string>& about, const DebugLog& log) {
  const std::string brief = Brief(command, about);
  const int in = BriefFile(brief);
  const int log_fd = log.Fd();
  if (in >= 0) {
    dup2(in, 0);
    if (in != 0) ::close(in);
    if (log_fd >= 0 && log_fd != kLogFd) {
      dup2(log_fd, kLogFd);
    } else if (log_fd < 0) {
      ::close(kLogFd);
    }
    fcntl(kLogFd, F_SETFD, 0);
    syscall(SYS_close_range, unsigned(kLogFd) + 1, ~0U, 0U);
    std::vector<char*> argv = {const_cast<char*>("tallimar"),
                               const_cast<char*>(kSuperviseSwitch), nullptr};
    // The door's own environment, as the supervisor had it as the door's
    // fork; the command still gets only its own.
    execve("/proc/self/exe", argv.data(), environ);
  }
  const int e = errno;
  log.Write(std::string("delivery: the supervisor could not start: ") + std::strerror(e));
  _exit(127);
}

}  // namespace

void PosixCommandStarter::Start(const DetachedCommand& command,
                                const std::vector<std::string>& about) {
  const pid_t middle = fork();
  if (middle < 0) {
    log_.Write(std::string("delivery: no supervisor could be started: ") + std::strerror(errno));
    return;
  }
  if (middle == 0) {
    DefaultSignals();
    // A session of its own: the BBS ending the door's process group, or the
    // call's terminal hanging up, leaves the supervisor running.
    setsid();
    const pid_t supervisor = fork();
    if (supervisor != 0) _exit(0);
    BecomeSupervisor(log_.Fd());
    ExecSupervisor(command, about, log_);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

int RunSupervisor(const CommandEnded& ended) {
  std::string brief;
  char buf[4096];
  for (ssize_t n; (n = ::read(0, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || brief.size() > (1U << 24)) return 1;
    brief.append(buf, size_t(n));
  }
  // The door's debug log, handed on descriptor kLogFd.
  DebugLog log;
  log.Adopt(kLogFd);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    if (null > 2) ::close(null);
  }
  DefaultSignals();
  signal(SIGPIPE, SIG_IGN);
  BriefReader r(brief);
  DetachedCommand c;
  c.program = r.Text();
  c.args = r.List();
  c.environment = r.List();
  c.input = r.Text();
  const std::string limit = r.Text(), grace = r.Text();
  const std::vector<std::string> about = r.List();
  if (!r.ok() || limit.empty() || grace.empty() || c.args.empty()) {
    log.Write("delivery: the supervisor's brief cannot be read");
    return 1;
  }
  c.limitMs = std::stoll(limit);
  c.graceMs = std::stoll(grace);
  OpenSystemLog();
  log.Write("delivery: supervisor " + std::to_string(getpid()) + " runs " + c.program);
  const CommandEnd end = Supervise(c, Output::kDebugLog, log);
  Ended(ended, end, about, log);
  log.Write("delivery: supervisor " + std::to_string(getpid()) + " ends");
  return 0;
}

CommandEnd PosixCommandStarter::Run(const DetachedCommand& command) {
  StopSignals stop;
  return Supervise(command, Output::kStandardError, log_);
}

}  // namespace gatewright
