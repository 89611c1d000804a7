#include "comm/modem_lines.h"

#include <sys/ioctl.h>

namespace gatewright {

std::optional<bool> PosixModemLines::CarrierDetect(int fd) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return std::nullopt;
  return (bits & TIOCM_CAR) != 0;
}

}  // namespace gatewright
