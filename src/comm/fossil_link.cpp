#include <sys/stat.h>

#include "comm/link.h"

namespace gatewright {
namespace {

/// A descriptor that can carry a caller: open, and neither a file nor a directory.
bool CanCarry(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

std::unique_ptr<Link> OpenFossilLink(int in_fd, int out_fd) {
  if (!CanCarry(in_fd) || !CanCarry(out_fd)) return nullptr;
  return std::make_unique<Link>(in_fd, out_fd, false);
}

}  // namespace gatewright
