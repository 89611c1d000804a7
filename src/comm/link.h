// One caller connection as the kit holds it: the descriptor it reads and the
// one it writes (the same one except in FOSSIL mode), and whether the kit
// opened it itself. Releasing a link never hangs up: descriptors the kit
// opened are closed (a serial device has HUPCL cleared first), inherited ones
// and standard input and output are left as they are for the BBS, and a
// socket is never shut down.
#pragma once

#include <memory>
#include <string>

namespace gatewright {

class Link {
 public:
  Link(int in_fd, int out_fd, bool owned) : in_fd_(in_fd), out_fd_(out_fd), owned_(owned) {}
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  int InFd() const { return in_fd_; }
  int OutFd() const { return out_fd_; }

 private:
  int in_fd_, out_fd_;
  bool owned_;
};

/// FOSSIL mode: the caller on `in_fd` and `out_fd` (standard input and output
/// in the door). Null when either is closed, a regular file or a directory:
/// then no driver answers.
std::unique_ptr<Link> OpenFossilLink(int in_fd, int out_fd);
/// A device path (serial port, USB adapter, a virtual modem's pty), opened by
/// the kit. Throws DosError 68.
std::unique_ptr<Link> OpenDeviceLink(const std::string& path);
/// A descriptor the BBS left open for the door (`fd:N`). Throws DosError 68.
std::unique_ptr<Link> OpenInheritedLink(int fd);
/// Thrown when a SIGHUP or SIGTERM came while a connection was being made.
struct LinkInterrupted {};

/// A TCP connection to a BBS that listens for its doors, given up after 10 s.
/// Throws DosError 68; LinkInterrupted when the self-pipe `signal_fd` wakes.
std::unique_ptr<Link> OpenTcpLink(const std::string& host, int port, int signal_fd = -1);

}  // namespace gatewright
