// The system clock of a Linux host: local time and the monotonic clock.
#pragma once

#include "platform/clock.h"

namespace tallimar {

class PosixClock : public Clock {
 public:
  ClockTime Now() override;
  int64_t MonotonicMs() override;
};

}  // namespace tallimar
