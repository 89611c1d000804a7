// The one place the door blocks. Everything that waits (the input loop, the
// pauses) comes here, so output is flushed first and a hang-up or signal wakes
// the door at once.
#pragma once

#include <cstdint>

namespace tallimar {

class Waiter {
 public:
  virtual ~Waiter() = default;
  /// Flushes pending output to the caller and the console, then blocks until
  /// the monotonic clock reaches `deadline_ms`, a signal arrives, the line hangs
  /// up, or (when `wake_on_input`) a byte or key is waiting.
  virtual void WaitUntil(int64_t deadline_ms, bool wake_on_input) = 0;
};

}  // namespace tallimar
