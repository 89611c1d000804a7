#include "console/posix_console.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/fd_write.h"
#include "platform/terminal_guard.h"
#include "text/cp437.h"

namespace gatewright {

namespace {

// How long a Render waits for a terminal that does not take bytes before it
// gives up on them and redraws once the terminal drains.
constexpr int kStuckWaitMs = 200;
// How long an attached socket console may take no bytes at all before it is
// let go. The door never waits for it: until then its output is held back.
constexpr int64_t kSocketStallMs = 1000;

// /dev/tty: whoever opens it gets their own controlling terminal.
bool IsControllingTtyAlias(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 5 && minor(st.st_rdev) == 0;
}

}  // namespace

bool SameDevice(int fd_a, int fd_b) {
  struct stat a {
  }, b{};
  if (fd_a < 0 || fd_b < 0 || fstat(fd_a, &a) != 0 || fstat(fd_b, &b) != 0) return false;
  // /dev/tty opened by the door is the door's controlling terminal: the same
  // device as the other one when that one is the controlling terminal.
  if (IsControllingTtyAlias(a) != IsControllingTtyAlias(b)) {
    const int other = IsControllingTtyAlias(a) ? fd_b : fd_a;
    return isatty(other) && tcgetsid(other) >= 0;
  }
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
  socket_ = false;
  path_ = path;
  saved_ = t;
  hung_up_ = false;
  suspended_ = false;
  stalled_ = false;
  terminal_guard::Register(fd_, saved_, ConsoleRenderer::Farewell());
  TakeRawMode();
  decoder_.Reset();
  rows_ = cols_ = 0;
  NewRenderer();
  small_shown_ = false;
  CheckWindowSize();
  return true;
}

bool PosixConsole::AttachSocket(int fd, int rows, int cols, std::string_view early) {
  if (fd < 0) return false;
  if (fd_ >= 0 && !socket_) {
    close(fd);
    return false;
  }
  if (fd_ >= 0) {
    // Taken over: one try at telling it, never a wait. A shell running on
    // the console stays, and goes on on the new one.
    const std::string last = ConsoleRenderer::Farewell() + "Another console took over.\r\n";
    (void)!send(fd_, last.data(), last.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd_);
    fd_ = -1;
  }
  const bool shell = pty_master_ >= 0;
  fd_ = fd;
  socket_ = true;
  if (!shell) path_.clear();
  hung_up_ = false;
  suspended_ = shell;
  stalled_ = false;
  unsent_.clear();
  stalled_since_ = -1;
  frames_ = console_frames::Reader{};
  decoder_.Reset();
  relay_keys_.clear();
  rows_ = rows;
  cols_ = cols;
  socket_mono_ = false;  // until this attach program says otherwise
  NewRenderer();         // a new terminal: nothing on it is known
  small_shown_ = false;
  if (shell) {
    WriteSocket("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
    // The shell learns its new window (SIGWINCH), so a full-screen program redraws.
    winsize ws{};
    ws.ws_row = uint16_t(rows > 0 ? rows : ConsoleScreen::kRows);
    ws.ws_col = uint16_t(cols > 0 ? cols : ConsoleScreen::kCols);
    ioctl(pty_master_, TIOCSWINSZ, &ws);
  }
  if (!early.empty()) {
    frames_.Feed(early);
    ReadSocket();
  }
  return fd_ >= 0;
}

void PosixConsole::SetWindowSize(int rows, int cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  rows_ = rows;
  cols_ = cols;
  // Whatever was drawn is laid out for another size now.
  NewRenderer();
  small_shown_ = false;
}

void PosixConsole::CheckWindowSize() {
  if (fd_ < 0 || socket_) return;
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) return;
  if (ws.ws_row != rows_ || ws.ws_col != cols_) SetWindowSize(ws.ws_row, ws.ws_col);
}

bool PosixConsole::WindowTooSmall() const {
  if (rows_ == 0 && cols_ == 0) return false;  // not known: take it as 80 x 25
  return rows_ < kMinRows || cols_ < ConsoleScreen::kCols;
}

void PosixConsole::NewRenderer() {
  renderer_ = ConsoleRenderer{};
  renderer_.SetMonochrome(monochrome_ || (socket_ && socket_mono_));
  // A size not known is drawn as 80 x 25.
  renderer_.SetRows(rows_ == 0 ? ConsoleScreen::kRows : rows_);
}

void PosixConsole::SetMonochrome(bool on) {
  monochrome_ = on;
  renderer_.SetMonochrome(on);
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
  if (socket_) {
    if (!unsent_.empty()) {
      WriteSocket({});
      if (fd_ < 0 || !unsent_.empty()) return;
    }
  } else {
    CheckWindowSize();
  }
  if (WindowTooSmall()) {
    if (small_shown_) return;
    small_shown_ = true;
    WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25hThe console needs a window of 80 x 24 (this one is " +
             std::to_string(cols_) + " x " + std::to_string(rows_) + ").");
    return;
  }
  if (!socket_ && stalled_) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;  // still stuck: try later
    stalled_ = false;
  }
  const std::string bytes = renderer_.Update(screen_);
  if (!bytes.empty()) WriteAll(bytes);
}

void PosixConsole::WriteAll(std::string_view bytes) {
  if (socket_) {
    WriteSocket(bytes);
    return;
  }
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

void PosixConsole::WriteSocket(std::string_view bytes) {
  unsent_.append(bytes);
  size_t done = 0;
  while (fd_ >= 0 && done < unsent_.size()) {
    const ssize_t n =
        send(fd_, unsent_.data() + done, unsent_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Release(false);  // the attach program is gone
    return;
  }
  unsent_.erase(0, done);
  if (unsent_.empty() || done > 0) {
    stalled_since_ = unsent_.empty() ? -1 : clock_.MonotonicMs();
    return;
  }
  const int64_t now = clock_.MonotonicMs();
  if (stalled_since_ < 0) {
    stalled_since_ = now;
  } else if (now - stalled_since_ >= kSocketStallMs) {
    Release(false);  // a console that stopped reading: its output is dropped
  }
}

int64_t PosixConsole::StallDeadlineMs() const {
  return fd_ >= 0 && socket_ && stalled_since_ >= 0 ? stalled_since_ + kSocketStallMs : -1;
}

void PosixConsole::ReadSocket() {
  if (!ReceiveFrames()) return;
  console_frames::Frame f;
  while (fd_ >= 0 && frames_.Next(f)) TakeFrame(f);
  if (frames_.Garbled()) Release(false);
}

bool PosixConsole::ReceiveFrames() {
  char buf[512];
  for (int rounds = 0; rounds < 4 && fd_ >= 0; ++rounds) {
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      frames_.Feed(std::string_view(buf, size_t(n)));
      if (size_t(n) < sizeof buf) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The attach program ended or detached: only the console goes.
    Release(false);
    return false;
  }
  return true;
}

void PosixConsole::TakeFrame(const console_frames::Frame& f) {
  if (f.kind == console_frames::kKeys && pty_master_ >= 0) {
    relay_keys_ += f.payload;  // the shell's, as typed
  } else if (f.kind == console_frames::kKeys) {
    decoder_.Feed(f.payload, clock_.MonotonicMs());
  } else if (f.kind == console_frames::kWindow) {
    int rows = 0, cols = 0;
    if (console_frames::ParseSize(f.payload, rows, cols)) SetWindowSize(rows, cols);
  } else if (f.kind == console_frames::kNoColor) {
    socket_mono_ = true;
    renderer_.SetMonochrome(true);
  }
}

void PosixConsole::Notice(std::string_view line) {
  if (fd_ >= 0 || stderr_is_caller_ || notice_fd_ < 0) return;
  WriteNotice(line);
}

void PosixConsole::TerminalNotice(std::string_view line) {
  if (notice_fd_ >= 0 && isatty(notice_fd_)) Notice(line);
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
  gatewright::WriteAll(notice_fd_, text);  // nowhere to say it on failure; not worth failing over
}

void PosixConsole::Suspend() {
  if (fd_ < 0 || suspended_) return;
  if (socket_) {
    WriteSocket("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
    if (fd_ < 0) return;
    // The shell gets a terminal of its own, the attached one's size; the
    // attach program's terminal stays in raw mode and shows it as it is.
    const int m = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[64];
    if (m >= 0 && grantpt(m) == 0 && unlockpt(m) == 0 && ptsname_r(m, name, sizeof name) == 0) {
      pty_master_ = m;
      path_ = name;
      // Held open by the door as well, so the master sees no hang-up before
      // the shell has opened its end.
      pty_slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      winsize ws{};
      ws.ws_row = uint16_t(rows_ > 0 ? rows_ : ConsoleScreen::kRows);
      ws.ws_col = uint16_t(cols_ > 0 ? cols_ : ConsoleScreen::kCols);
      ioctl(m, TIOCSWINSZ, &ws);
    } else if (m >= 0) {
      close(m);
    }
    suspended_ = true;
    return;
  }
  WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  // The shell opens the device afresh, but a blocking description is what any
  // program sharing it would expect.
  SetNonBlocking(false);
  suspended_ = true;
}

void PosixConsole::ClosePty() {
  if (pty_master_ >= 0) close(pty_master_);
  if (pty_slave_ >= 0) close(pty_slave_);
  pty_master_ = pty_slave_ = -1;
  relay_keys_.clear();
  if (socket_) path_.clear();
}

int PosixConsole::RelayFds(pollfd* fds) const {
  if (fd_ < 0 || !socket_ || pty_master_ < 0) return 0;
  fds[0] = {pty_master_, POLLIN, 0};
  fds[1] = {fd_, POLLIN, 0};
  return 2;
}

void PosixConsole::ServeRelay(const pollfd* fds, int n) {
  if (fd_ < 0 || !socket_ || pty_master_ < 0) return;
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == pty_master_ && !RelayShellOutput()) return;
    if (fds[i].fd == fd_ && !RelayFromSocket()) return;
  }
}

bool PosixConsole::RelayShellOutput() {
  // The shell's output as it is; a console that stops reading is let go
  // as at any other time (and the shell then loses its terminal).
  char buf[4096];
  const ssize_t got = read(pty_master_, buf, sizeof buf);
  if (got > 0) {
    WriteSocket(std::string_view(buf, size_t(got)));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    ClosePty();  // every slave closed: the shell is ending
    return false;
  }
  return true;
}

bool PosixConsole::RelayFromSocket() {
  ReadSocket();  // window sizes act here; keys land in the decoder
  if (fd_ < 0) {
    ClosePty();  // detached: the shell's terminal hangs up
    return false;
  }
  std::string keys;
  keys.swap(relay_keys_);
  if (pty_master_ >= 0 && rows_ > 0 && cols_ > 0) {
    winsize ws{};
    ioctl(pty_master_, TIOCGWINSZ, &ws);
    if (ws.ws_row != rows_ || ws.ws_col != cols_) {
      ws.ws_row = uint16_t(rows_);
      ws.ws_col = uint16_t(cols_);
      ioctl(pty_master_, TIOCSWINSZ, &ws);  // the shell's SIGWINCH
    }
  }
  WriteToShell(keys);
  return true;
}

void PosixConsole::WriteToShell(std::string_view rest) {
  while (!rest.empty()) {
    const ssize_t put = write(pty_master_, rest.data(), rest.size());
    if (put > 0) {
      rest.remove_prefix(size_t(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // a shell that takes no input: the rest of the typing is dropped
    }
  }
}

void PosixConsole::Resume() {
  if (fd_ < 0 || !suspended_) return;
  if (socket_) {
    // The shell's last words, still in the pseudo-terminal when it ended.
    char buf[4096];
    for (int i = 0; i < 16 && pty_master_ >= 0 && fd_ >= 0; ++i) {
      const ssize_t got = read(pty_master_, buf, sizeof buf);
      if (got <= 0) break;
      WriteSocket(std::string_view(buf, size_t(got)));
    }
    ClosePty();
    suspended_ = false;
    decoder_.Reset();
    NewRenderer();
    small_shown_ = false;
    return;
  }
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
  if (socket_) {
    ReadSocket();
    if (fd_ < 0) return "";
    if (StallDeadlineMs() >= 0 && clock_.MonotonicMs() >= StallDeadlineMs()) {
      Render();  // tries once more, and lets go of a console still stuck
      if (fd_ < 0) return "";
    }
    return decoder_.Next(clock_.MonotonicMs());
  }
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
  if (fd_ < 0 || suspended_) return -1;
  const int64_t key = decoder_.PendingDeadlineMs();
  const int64_t stall = StallDeadlineMs();
  if (key < 0) return stall;
  return stall < 0 ? key : std::min(key, stall);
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
  if (socket_) {
    ClosePty();
    if (farewell && unsent_.empty()) {
      const std::string bye = ConsoleRenderer::Farewell();
      (void)!send(fd_, bye.data(), bye.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(fd_);
    fd_ = -1;
    socket_ = false;
    unsent_.clear();
    stalled_since_ = -1;
    suspended_ = false;
    decoder_.Reset();
    return;
  }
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

}  // namespace gatewright
