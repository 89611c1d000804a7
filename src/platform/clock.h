// The system clock: the DOS time and date texts and a monotonic clock for
// durations. Waiting is done by the Waiter, which watches the line meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace tallimar {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Local time of day as "HH:MM:SS".
  virtual std::string TimeText() = 0;
  /// Local date as "MM-DD-YYYY".
  virtual std::string DateText() = 0;
  /// Milliseconds on a clock that never jumps (durations, time-outs).
  virtual int64_t MonotonicMs() = 0;
  /// Milliseconds past the current second of the wall clock (0..999), so the
  /// input loop can wake just after the time text changes.
  virtual int WallMillis() = 0;
};

}  // namespace tallimar
