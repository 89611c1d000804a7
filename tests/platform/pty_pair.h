// A real pseudo-terminal pair for the tests that only the OS can answer (raw
// mode set and restored, hang-up). The far end is the terminal under test;
// the near end plays the human at it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace gatewright {

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name == nullptr) return;
    slave_path = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    CloseSlave();
    CloseMaster();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0 && slave >= 0; }
  void CloseSlave() {
    if (slave >= 0) close(slave);
    slave = -1;
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  /// What the terminal side wrote, as far as it has arrived within `ms`.
  std::string ReadMaster(int ms = 200) {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, out.empty() ? ms : 20) <= 0 || !(p.revents & POLLIN)) break;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  void WriteMaster(const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) < 0) return;
  }
  termios SlaveAttrs() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

}  // namespace gatewright
