#include "console/console_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/settings.h"

namespace gatewright {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Tells the door listening on `addr`, if one does, that this door takes the
// socket's name. Never waits: a door that is stopped or whose queue is full
// learns it from the name itself when it next accepts.
bool TellOlderDoor(const sockaddr_un& addr) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool told = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string pid = std::to_string(getpid());
    const std::string frame = console_frames::Encode(console_frames::kTaken, pid);
    told = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           ssize_t(frame.size());
  }
  close(fd);
  return told;
}

// What the sysop learns of the console socket: the debug log has it all, and
// standard error only when that is a terminal. Boards that keep a door's
// standard error log it as the door's fault, and some relay it to the
// caller, who has no use for the sysop's socket or its paths.
void TellSysop(PosixConsole& console, const DebugLog& log, const std::string& line) {
  log.Write(line);
  console.TerminalNotice(line);
}

}  // namespace

std::vector<std::string> ConsoleSocketDirectories(const Environment& env) {
  std::vector<std::string> dirs{ConsoleSocketDirectory(env)};
  const std::string tmp = "/tmp/tallimar-" + std::to_string(geteuid());
  if (dirs.front() != tmp) dirs.push_back(tmp);
  return dirs;
}

int ConnectConsoleSocket(const std::string& path, int wait_ms) {
  sockaddr_un addr{};
  if (!FillAddress(path, addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A Unix socket's connect waits for room in the door's queue as long as
  // the send time-out allows: a door that does not accept holds us no longer.
  timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    close(fd);
    errno = err;  // EAGAIN: a door holds the socket but did not take the connection in time
    return -1;
  }
  timeval none{};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  return fd;
}

std::string ConsoleSocketDirectory(const Environment& env) {
  const std::string runtime = env.Get("XDG_RUNTIME_DIR").value_or("");
  if (!runtime.empty() && runtime[0] == '/') return runtime + "/tallimar";
  return "/tmp/tallimar-" + std::to_string(geteuid());
}

std::string ConsoleSocketPath(const std::string& dir, int node) {
  return dir + "/node" + std::to_string(node) + ".sock";
}

std::string PrepareSocketDirectory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return dir + ": " + std::strerror(errno);
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + " is not a directory";
  if (st.st_uid != geteuid()) return dir + " is not owned by this user";
  if ((st.st_mode & 077) != 0) return dir + " is open to other users (it must be 0700)";
  return "";
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
}

ConsoleSocket::ConsoleSocket(PosixConsole& console, std::function<std::string()> status,
                             const DebugLog& log)
    : console_(console), status_(std::move(status)), log_(log) {}

ConsoleSocket::~ConsoleSocket() {
  DropPending();
  if (listen_fd_ < 0) return;
  close(listen_fd_);
  // Removed only while it is still ours: a door started on the same node
  // since may have put its own there.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
    unlink(path_.c_str());
  }
}

std::string ConsoleSocket::Listen(const std::string& dir, int node) {
  if (listen_fd_ >= 0) return "";
  if (node < kFirstSocketNode || node > kLastSocketNode) {
    return "Console socket: node " + std::to_string(node) + " is not a node number from " +
           std::to_string(kFirstSocketNode) + " to " + std::to_string(kLastSocketNode) +
           "; this call offers no console socket";
  }
  if (std::string why = PrepareSocketDirectory(dir); !why.empty()) {
    return "Console socket refused: " + why;
  }
  const std::string path = ConsoleSocketPath(dir, node);
  // The socket is made under a name of its own and then renamed over the
  // node's name in one step: a door still holding the name loses it, and an
  // attach program never finds the name missing or half made.
  const std::string fresh = dir + "/.node" + std::to_string(node) + "." +
                            std::to_string(getpid()) + ".sock";
  sockaddr_un addr{}, fresh_addr{};
  if (!FillAddress(path, addr) || !FillAddress(fresh, fresh_addr)) {
    return "Console socket refused: " + path + " is too long";
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string("Console socket: ") + std::strerror(errno);
  unlink(fresh.c_str());  // left by a door of this pid number that did not end in order
  // Only the user may connect anyway (0700 directory, peer check); the
  // socket itself is made closed too.
  const mode_t old = umask(077);
  int rc = bind(fd, reinterpret_cast<const sockaddr*>(&fresh_addr), sizeof fresh_addr);
  const int bind_errno = errno;
  umask(old);
  errno = bind_errno;
  if (rc != 0 || listen(fd, 4) != 0) {
    const std::string why = std::strerror(errno);
    close(fd);
    unlink(fresh.c_str());
    return "Console socket " + path + ": " + why;
  }
  struct stat st {};
  const bool held = lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  const bool told = held && TellOlderDoor(addr);
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    close(fd);
    unlink(fresh.c_str());
    return "Console socket " + path + ": " + why;
  }
  if (lstat(path.c_str(), &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  listen_fd_ = fd;
  path_ = path;
  node_ = node;
  if (held) {
    log_.Write("console socket " + path + " taken from an older door on node " +
               std::to_string(node) +
               (told ? "; it was told" : "; it did not answer and finds out when it next accepts"));
  }
  return "";
}

bool ConsoleSocket::NameTaken() const {
  struct stat st {};
  return lstat(path_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_;
}

void ConsoleSocket::LetGo() {
  const std::string notice = "Console socket: a newer door on node " + std::to_string(node_) +
                             " took " + path_ + "; this door offers no console from now on";
  DropPending();
  close(listen_fd_);
  listen_fd_ = -1;
  TellSysop(console_, log_, notice);
}

int ConsoleSocket::PollFds(pollfd* fds) const {
  int n = 0;
  if (listen_fd_ >= 0) fds[n++] = {listen_fd_, POLLIN, 0};
  if (pending_fd_ >= 0) fds[n++] = {pending_fd_, POLLIN, 0};
  return n;
}

void ConsoleSocket::Serve(const pollfd* fds, int n) {
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == listen_fd_) {
      Accept();
    } else if (fds[i].fd == pending_fd_) {
      ReadPending();
    }
  }
}

void ConsoleSocket::Accept() {
  // Whoever connects, a door that has lost the name (the newer one could not
  // reach it to say so) stops offering a console nobody can find.
  if (NameTaken()) {
    LetGo();
    return;
  }
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waiting
    }
    if (!PeerIsSameUser(fd)) {
      close(fd);
      continue;
    }
    // One connection may be saying what it wants at a time; the newest wins.
    DropPending();
    pending_fd_ = fd;
    ReadPending();
  }
}

void ConsoleSocket::ReadPending() {
  char buf[512];
  for (;;) {
    const ssize_t n = recv(pending_fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      pending_.Feed(std::string_view(buf, size_t(n)));
      if (size_t(n) < sizeof buf) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    DropPending();  // gone before it said anything
    return;
  }
  console_frames::Frame f;
  if (!pending_.Next(f)) {
    if (pending_.Garbled()) DropPending();
    return;
  }
  const int fd = pending_fd_;
  if (f.kind == console_frames::kTaken) {
    LetGo();
    return;
  }
  if (f.kind == console_frames::kList) {
    const std::string line = status_ ? status_() + "\n" : "\n";
    (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    DropPending();
    return;
  }
  int rows = 0, cols = 0;
  if (f.kind != console_frames::kAttach || !console_frames::ParseSize(f.payload, rows, cols)) {
    DropPending();
    return;
  }
  const std::string early(pending_.Rest());
  pending_fd_ = -1;
  pending_ = console_frames::Reader{};
  console_.AttachSocket(fd, rows, cols, early);
}

void ConsoleSocket::DropPending() {
  if (pending_fd_ >= 0) close(pending_fd_);
  pending_fd_ = -1;
  pending_ = console_frames::Reader{};
}

ConsoleWatch::ConsoleWatch(PosixConsole& console, const Environment& env,
                           std::function<std::string()> status, const DebugLog& log)
    : console_(console), env_(env), log_(log), socket_(console, std::move(status), log) {}

void ConsoleWatch::Offer(int node) {
  // Node 0 is no node yet: a start-up that fails before the drop file is
  // read still opens the line to tell the caller, and a socket named after
  // no node is no use to anyone.
  if (offered_ || node == 0) return;
  offered_ = true;
  if (!env_.Get(kConsoleSetting.name).value_or("").empty() || console_.Attached()) return;
  const std::string why = socket_.Listen(ConsoleSocketDirectory(env_), node);
  if (!why.empty()) {
    TellSysop(console_, log_, why);
    return;
  }
  // Where the socket is, so a sysop whose shell has another XDG_RUNTIME_DIR
  // than the BBS's service still finds it.
  TellSysop(
      console_, log_,
      "Console socket: " + socket_.Path() + " (tallimar --attach " + std::to_string(node) + ")");
}

int ConsoleWatch::Fill(pollfd* fds) const {
  int n = socket_.PollFds(fds);
  if (winch_.Fd() >= 0) fds[n++] = {winch_.Fd(), POLLIN, 0};
  return n;
}

void ConsoleWatch::Serve(const pollfd* fds, int n) {
  socket_.Serve(fds, n);
  if (winch_.Take(SIGWINCH)) console_.CheckWindowSize();
}

}  // namespace gatewright
