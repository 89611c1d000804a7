#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "comm/link.h"
#include "text/dos_error.h"

namespace gatewright {

std::unique_ptr<Link> OpenDeviceLink(const std::string& path) {
  // O_NONBLOCK so that the open does not wait for the carrier on a line
  // without CLOCAL; the kit polls before every read and write anyway, and this
  // descriptor is its own, so the flag stays.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw DosError{68, 0, "open " + path + ": " + std::strerror(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
    close(fd);
    throw DosError{68, 0, path + " is not a device"};
  }
  return std::make_unique<Link>(fd, fd, true);
}

}  // namespace gatewright
