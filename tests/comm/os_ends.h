// Real descriptor pairs for the kit's tests: a pseudo-terminal (the slave is
// the caller's line as the BBS hands it over, the master plays the caller), a
// pipe, a socket pair and a loopback listener. Every read waits at most a
// short while, so a fault shows as a failed comparison, never as a hang.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace gatewright {

inline void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

/// Reads from `fd` until `want` bytes came or nothing more arrives within `ms`.
inline std::string ReadUpTo(int fd, size_t want, int ms = 1000) {
  std::string out;
  char buf[65536];
  while (out.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(fd, buf, std::min(sizeof buf, want - out.size()));
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

/// True when a byte or a hang-up can be seen on `fd` within `ms`.
inline bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

inline void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

inline int StatusFlags(int fd) { return fcntl(fd, F_GETFL); }

/// Sends `sig` to this process as the kernel does on a terminal's hang-up
/// (si_code SI_KERNEL), which Linux allows a process to send itself only.
inline void RaiseAsKernel(int sig) {
  siginfo_t info{};
  info.si_signo = sig;
  info.si_code = SI_KERNEL;
  syscall(SYS_rt_sigqueueinfo, getpid(), sig, &info);
}

/// Delivers `sig` as the kernel does for the process's own failed write
/// (SIGPIPE, SIGXFSZ): SI_USER from the process itself.
inline void RaiseAsOwnWrite(int sig) {
  siginfo_t info{};
  info.si_signo = sig;
  info.si_code = SI_USER;
  info.si_pid = getpid();
  syscall(SYS_rt_sigqueueinfo, getpid(), sig, &info);
}

/// Delivers `sig` as if another process had sent it with kill().
inline void SendAsOtherProcess(int sig) {
  siginfo_t info{};
  info.si_signo = sig;
  info.si_code = SI_USER;
  info.si_pid = getpid() + 1;
  syscall(SYS_rt_sigqueueinfo, getpid(), sig, &info);
}

struct Pty {
  int master = -1, slave = -1;
  std::string slave_path;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    if (const char* name = ptsname(master)) slave_path = name;
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    CloseFd(slave);
    CloseFd(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  termios Attrs() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    CloseFd(read_end);
    CloseFd(write_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

struct SocketPair {
  int door = -1, bbs = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      door = fds[0];
      bbs = fds[1];
    }
  }
  ~SocketPair() {
    CloseFd(door);
    CloseFd(bbs);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
};

/// A TCP listener on 127.0.0.1 at a port the kernel chose.
struct LoopbackListener {
  int fd = -1;
  int port = 0;
  LoopbackListener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      CloseFd(fd);
      return;
    }
    port = ntohs(a.sin_port);
  }
  ~LoopbackListener() { CloseFd(fd); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  /// The door's connection, accepted once it has connected (the backlog holds it).
  int Accept() { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

}  // namespace gatewright
