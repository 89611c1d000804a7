// Preloaded with libfaketime by the end-to-end tests: the hardened door's
// poll calls are the fortified __poll_chk, which libfaketime does not take
// over, so their time-outs would not run at its faster rate. Here the check
// is made as the C library makes it, and the call goes on to poll, which
// libfaketime's own poll answers.
#include <poll.h>

#include <cstdlib>

extern "C" int __poll_chk(struct pollfd* fds, nfds_t nfds, int timeout, size_t fdslen) {
  if (fdslen / sizeof(*fds) < nfds) std::abort();
  return poll(fds, nfds, timeout);
}
