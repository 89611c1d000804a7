#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "display/comm/link.h"
#include "door_end.h"

namespace tallimar {
namespace {

/// connect() that finishes the handshake when a signal interrupts it.
bool Connect(int fd, const sockaddr* addr, socklen_t len) {
  if (connect(fd, addr, len) == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  int err = 0;
  socklen_t n = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) != 0) return false;
  errno = err;
  return err == 0;
}

}  // namespace

std::unique_ptr<Link> OpenTcpLink(const std::string& host, int port) {
  std::string where = "tcp:" + host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) throw DosError{68, 0, where + ": " + gai_strerror(rc)};
  std::string why = "no address";
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    if (!Connect(fd, a->ai_addr, a->ai_addrlen)) {
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) throw DosError{68, 0, where + ": " + why};
  // Each flush is a screen or an echo, wanted at once: no waiting for the
  // acknowledgement of the last one. (Only on our own socket; an inherited
  // one keeps the options the BBS gave it.)
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_unique<Link>(fd, fd, true);
}

}  // namespace tallimar
