// The system clock: the local date and time as a value, its DOS texts, and a
// monotonic clock for durations. Waiting is done by the Waiter, which watches
// the line meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace gatewright {

/// A moment of the local wall clock, read once.
struct ClockTime {
  int year = 0, month = 0, day = 0;       // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;   // 0..23, 0..59, 0..59
  int millisecond = 0;                    // into the second, 0..999

  int MinuteOfDay() const { return hour * 60 + minute; }
  int32_t SecondOfDay() const { return int32_t{hour} * 3600 + minute * 60 + second; }
  /// "HH:MM:SS".
  std::string TimeText() const;
  /// "MM-DD-YYYY".
  std::string DateText() const;
};

class Clock {
 public:
  virtual ~Clock() = default;
  /// The local date and time of day, to the millisecond.
  virtual ClockTime Now() = 0;
  /// Milliseconds on a clock that never jumps (durations, time-outs).
  virtual int64_t MonotonicMs() = 0;

  /// Local time of day as "HH:MM:SS".
  std::string TimeText() { return Now().TimeText(); }
  /// Local date as "MM-DD-YYYY".
  std::string DateText() { return Now().DateText(); }
};

}  // namespace gatewright
