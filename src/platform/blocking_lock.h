// The kernel's blocking wait for an open-file-description lock, made on a
// short-lived thread of its own so that the door can look at the call every
// few milliseconds while its request stays queued in the kernel the whole
// time. No signal of the process is borrowed for it: the thread starts with
// every signal blocked, so the door's handlers (or those of the program the
// framework is built into) and its timers are as they were, and a signal
// meant for the process reaches the thread that waits for the answer.
//
// An open-file-description lock belongs to the description, not to a thread
// or a process, so the lock the thread takes is its creator's. A wait ended
// before the answer cancels the thread (F_OFD_SETLKW is a cancellation
// point, and the C library cancels with a signal of its own that a program
// neither sees nor can block) and joins it; no thread outlives the object.
// A grant that comes as the cancel lands may go uncounted (the C library
// decides): the description holds that lock unreported until its descriptor
// is closed, which every caller of a failed lock does at once.
#pragma once

#include <fcntl.h>
#include <pthread.h>

#include <cstdint>

namespace gatewright {

class BlockingLock {
 public:
  /// Starts the blocking request for `fl` on `fd`; Started() tells whether a
  /// thread could be had.
  BlockingLock(int fd, const struct flock& fl);
  /// Ends the wait as End() does.
  ~BlockingLock();
  BlockingLock(const BlockingLock&) = delete;
  BlockingLock& operator=(const BlockingLock&) = delete;

  /// Whether a thread waits in the kernel (none: no thread or eventfd left).
  bool Started() const { return started_; }
  /// Waits up to `ms` for the kernel's answer: true once it came (Error()
  /// tells which), false when the time passes or a signal comes first.
  bool Answered(int64_t ms);
  /// Ends the wait: cancels the thread if it still waits, joins it. True
  /// when the kernel answered before the thread was stopped.
  bool End();
  /// Once answered: 0 when the lock is held, else the errno of its failure.
  int Error() const { return request_.err; }

  /// What the thread is given; nothing of it lives on the thread's stack.
  struct Request {
    int fd;
    struct flock fl;
    int wake_fd;  // an eventfd the answer is told on
    int err;
    int cancel_state;
    uint64_t one;
  };

 private:
  void Join();

  Request request_;
  pthread_t thread_{};
  bool started_ = false;
  bool joined_ = false;
  bool answered_ = false;
};

}  // namespace gatewright
