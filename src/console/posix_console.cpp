#include "console/posix_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/cp437.h"
#include "console/terminal_guard.h"

namespace tallimar {

namespace {

// How long a Render waits for a terminal that does not take bytes before it
// gives up on them and redraws once the terminal drains.
constexpr int kStuckWaitMs = 200;

}  // namespace

bool SameDevice(int fd_a, int fd_b) {
  struct stat a {
  }, b{};
  if (fd_a < 0 || fd_b < 0 || fstat(fd_a, &a) != 0 || fstat(fd_b, &b) != 0) return false;
  if ((S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode)) && (S_ISCHR(b.st_mode) || S_ISBLK(b.st_mode))) {
    return a.st_rdev == b.st_rdev;
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

PosixConsole::PosixConsole(ConsoleScreen& screen, Clock& clock) : screen_(screen), clock_(clock) {}

PosixConsole::~PosixConsole() {
  Detach();
}

bool PosixConsole::Open(const std::string& path) {
  Detach();
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  saved_ = t;
  hung_up_ = false;
  suspended_ = false;
  stalled_ = false;
  terminal_guard::Register(fd_, saved_, ConsoleRenderer::Farewell());
  TakeRawMode();
  renderer_.ForceFull();
  decoder_.Reset();
  return true;
}

bool PosixConsole::Adopt(int fd) {
  if (fd < 0 || !isatty(fd)) return false;
  const char* name = ttyname(fd);
  if (name == nullptr) return false;
  const std::string path = name;
  if (!Open(path)) return false;
  if (!SameDevice(fd_, fd)) {  // the name led somewhere else (a renamed pty)
    Release(false);
    return false;
  }
  return true;
}

void PosixConsole::TakeRawMode() {
  termios raw = saved_;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &raw);
}

void PosixConsole::SetNonBlocking(bool on) {
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) return;
  fcntl(fd_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void PosixConsole::Render() {
  if (fd_ < 0 || suspended_) return;
  if (stalled_) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;  // still stuck: try later
    stalled_ = false;
  }
  const std::string bytes = renderer_.Update(screen_);
  if (!bytes.empty()) WriteAll(bytes);
}

void PosixConsole::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int r = poll(&p, 1, kStuckWaitMs);
      if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        Release(false);
        hung_up_ = true;
        return;
      }
      if (r > 0) continue;
      // A terminal that takes nothing (output stopped, a stuck link): the
      // rest is dropped and the whole screen drawn again once it moves.
      stalled_ = true;
      renderer_.ForceFull();
      return;
    }
    Release(false);  // EIO and friends: the terminal is gone
    hung_up_ = true;
  }
}

void PosixConsole::Notice(std::string_view line) {
  if (fd_ >= 0 || stderr_is_caller_ || notice_fd_ < 0) return;
  WriteNotice(line);
}

void PosixConsole::Report(std::string_view line) {
  if (stderr_is_caller_ || notice_fd_ < 0) return;
  if (fd_ >= 0 && SameDevice(notice_fd_, fd_)) {
    held_reports_.emplace_back(line);
    return;
  }
  WriteNotice(line);
}

void PosixConsole::WriteNotice(std::string_view line) {
  std::string text;
  AppendCp437AsUtf8(text, line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = write(notice_fd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // nowhere to say it; the notice is not worth failing over
    }
  }
}

void PosixConsole::Suspend() {
  if (fd_ < 0 || suspended_) return;
  WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  // The shell opens the device afresh, but a blocking description is what any
  // program sharing it would expect.
  SetNonBlocking(false);
  suspended_ = true;
}

void PosixConsole::Resume() {
  if (fd_ < 0 || !suspended_) return;
  suspended_ = false;
  SetNonBlocking(true);
  TakeRawMode();
  tcflush(fd_, TCIFLUSH);  // what was typed for the shell is not a sysop key
  decoder_.Reset();
  stalled_ = false;
  renderer_.ForceFull();
}

void PosixConsole::LeaveToShell() {
  if (fd_ < 0) return;
  // Standard error on the same terminal would draw over the shell too.
  if (SameDevice(notice_fd_, fd_)) notice_fd_ = -1;
  terminal_guard::Unregister(fd_);
  close(fd_);
  fd_ = -1;
  suspended_ = false;
  decoder_.Reset();
}

void PosixConsole::StopForJobControl() {
  if (fd_ < 0 || suspended_) return;
  WriteAll("\x1b[0m\x1b[25;1H\x1b[?25h\r\n");
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &saved_);
}

void PosixConsole::ContinueAfterStop() {
  if (fd_ < 0 || suspended_) return;
  TakeRawMode();
  stalled_ = false;
  renderer_.ForceFull();
}

std::string PosixConsole::ReadKey() {
  if (fd_ < 0 || suspended_) return "";
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) > 0) {
    if (p.revents & POLLNVAL) {
      Release(false);
      hung_up_ = true;
      return "";
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(std::string_view(buf, size_t(n)), clock_.MonotonicMs());
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // End of file or EIO: the terminal hung up. Only the console goes;
        // the call goes on.
        Release(false);
        hung_up_ = true;
        return "";
      }
    }
  }
  return decoder_.Next(clock_.MonotonicMs());
}

int64_t PosixConsole::PendingDeadlineMs() const {
  return fd_ >= 0 && !suspended_ ? decoder_.PendingDeadlineMs() : -1;
}

bool PosixConsole::RefuseIfSame(int fd) {
  if (SameDevice(notice_fd_, fd)) stderr_is_caller_ = true;
  if (fd_ < 0 || !SameDevice(fd_, fd)) return false;
  Release(false);
  return true;
}

void PosixConsole::Detach() {
  Release(true);
}

void PosixConsole::Release(bool farewell) {
  if (fd_ < 0) return;
  if (farewell && !hung_up_) {
    stalled_ = false;
    WriteAll(ConsoleRenderer::Farewell());
    if (fd_ < 0) return;  // it went away while we said goodbye
  }
  tcsetattr(fd_, TCSANOW, &saved_);
  terminal_guard::Unregister(fd_);
  close(fd_);
  fd_ = -1;
  suspended_ = false;
  decoder_.Reset();
  std::vector<std::string> held;
  held.swap(held_reports_);
  for (const std::string& line : held) WriteNotice(line);
}

}  // namespace tallimar
