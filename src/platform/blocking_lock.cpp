#include "platform/blocking_lock.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace gatewright {
namespace {

// The thread's whole life. It may be cancelled inside fcntl, and a
// cancellation unwinds its frame without running its end: so no object with
// a destructor lives here, nor any local whose address is taken (a
// sanitizer's marks around it would stay behind on the stack). Once fcntl
// comes back, cancelling is off, so the answer is always told whole.
extern "C" void* WaitInKernel(void* arg) {
  auto* r = static_cast<BlockingLock::Request*>(arg);
  int rc;
  do {
    rc = fcntl(r->fd, F_OFD_SETLKW, &r->fl);
  } while (rc != 0 && errno == EINTR);
  const int err = rc == 0 ? 0 : errno;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &r->cancel_state);
  r->err = err;
  (void)!write(r->wake_fd, &r->one, sizeof r->one);
  return nullptr;
}

}  // namespace

BlockingLock::BlockingLock(int fd, const struct flock& fl)
    : request_{fd, fl, eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), 0, 0, 1} {
  if (request_.wake_fd < 0) return;
  // The thread takes the mask it is created under.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  started_ = pthread_create(&thread_, nullptr, WaitInKernel, &request_) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!started_) {
    close(request_.wake_fd);
    request_.wake_fd = -1;
  }
}

BlockingLock::~BlockingLock() {
  End();
}

bool BlockingLock::Answered(int64_t ms) {
  if (!started_) return false;
  if (!joined_) {
    pollfd p{request_.wake_fd, POLLIN, 0};
    // A signal to the process ends the poll early (EINTR), as it ends every
    // wait of the door's.
    if (poll(&p, 1, static_cast<int>(ms)) <= 0) return false;
    Join();
  }
  return answered_;
}

bool BlockingLock::End() {
  if (started_ && !joined_) {
    pthread_cancel(thread_);
    Join();
  }
  if (request_.wake_fd >= 0) {
    close(request_.wake_fd);
    request_.wake_fd = -1;
  }
  return answered_;
}

void BlockingLock::Join() {
  void* result = nullptr;
  pthread_join(thread_, &result);
  joined_ = true;
  answered_ = result != PTHREAD_CANCELED;
}

}  // namespace gatewright
