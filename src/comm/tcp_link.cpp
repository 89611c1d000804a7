#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstring>

#include "comm/link.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

constexpr int kConnectLimitMs = 10000;

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

enum class Connected { kYes, kNo, kTimedOut, kSignal };

/// A non-blocking connect that waits in poll beside the self-pipe, so a
/// SIGHUP or SIGTERM ends it at once, and gives up at `until_ms`.
Connected Connect(int fd, const sockaddr* addr, socklen_t len, int signal_fd, int64_t until_ms) {
  if (connect(fd, addr, len) == 0) return Connected::kYes;
  if (errno != EINPROGRESS && errno != EINTR) return Connected::kNo;
  for (;;) {
    int64_t left = until_ms - NowMs();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return Connected::kTimedOut;
    }
    pollfd p[2] = {{fd, POLLOUT, 0}, {signal_fd, POLLIN, 0}};
    int r = poll(p, signal_fd >= 0 ? 2 : 1, int(left));
    if (r < 0 && errno != EINTR) return Connected::kNo;
    if (r < 0 || (signal_fd >= 0 && p[1].revents)) return Connected::kSignal;
    if (r > 0 && p[0].revents) break;
  }
  int err = 0;
  socklen_t n = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) != 0) return Connected::kNo;
  errno = err;
  return err == 0 ? Connected::kYes : Connected::kNo;
}

}  // namespace

std::unique_ptr<Link> OpenTcpLink(const std::string& host, int port, int signal_fd) {
  std::string where = "tcp:" + host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) throw DosError{68, 0, where + ": " + gai_strerror(rc)};
  std::string why = "no address";
  int fd = -1;
  // One limit for all the addresses the name has.
  const int64_t until = NowMs() + kConnectLimitMs;
  bool interrupted = false;
  for (addrinfo* a = found; a && fd < 0 && !interrupted; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    Connected c = Connect(fd, a->ai_addr, a->ai_addrlen, signal_fd, until);
    if (c != Connected::kYes) {
      why = c == Connected::kTimedOut ? "no answer within 10 seconds" : std::strerror(errno);
      interrupted = c == Connected::kSignal;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (interrupted) throw LinkInterrupted{};
  if (fd < 0) throw DosError{68, 0, where + ": " + why};
  // Each flush is a screen or an echo, wanted at once: no waiting for the
  // acknowledgement of the last one. (Only on our own socket; an inherited
  // one keeps the options the BBS gave it.)
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Our own socket: the connect alone was non-blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<Link>(fd, fd, true);
}

}  // namespace gatewright
