#include <fcntl.h>
#include <sys/stat.h>

#include "comm/link.h"
#include "text/dos_error.h"

namespace gatewright {

std::unique_ptr<Link> OpenInheritedLink(int fd) {
  std::string name = "descriptor " + std::to_string(fd);
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0) throw DosError{68, 0, name + " is not open"};
  if ((fl & O_ACCMODE) != O_RDWR) throw DosError{68, 0, name + " is not open for both ways"};
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    throw DosError{68, 0, name + " is a file, not a connection"};
  }
  // The close-on-exec mark belongs to this process alone (unlike the status
  // flags, which the BBS shares), and it keeps the caller away from the shell.
  int fdfl = fcntl(fd, F_GETFD);
  if (fdfl >= 0) fcntl(fd, F_SETFD, fdfl | FD_CLOEXEC);
  return std::make_unique<Link>(fd, fd, false);
}

}  // namespace gatewright
