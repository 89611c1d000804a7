#include "comm/link.h"

#include <unistd.h>

namespace gatewright {

Link::~Link() {
  if (!owned_) return;
  close(in_fd_);
  if (out_fd_ != in_fd_) close(out_fd_);
}

}  // namespace gatewright
