// The one place the door blocks. Everything that waits (the input loop, the
// pauses, a send the line does not take) comes here, so output goes out
// meanwhile and a hang-up or signal wakes the door at once.
#pragma once

#include <cstdint>

namespace gatewright {

class Waiter {
 public:
  virtual ~Waiter() = default;
  /// Sends pending output to the caller and draws the console, then blocks until
  /// the monotonic clock reaches `deadline_ms`, a signal arrives, the line hangs
  /// up, or (when `wake_on_input`) a byte or key is waiting.
  virtual void WaitUntil(int64_t deadline_ms, bool wake_on_input) = 0;
  /// While a send cannot leave: sends what the line takes and returns once it
  /// has taken all, a console key waits, a signal or hang-up came, or at the
  /// deadline. The caller's input is left for later.
  virtual void WaitForLine(int64_t deadline_ms) { WaitUntil(deadline_ms, false); }
};

}  // namespace gatewright
