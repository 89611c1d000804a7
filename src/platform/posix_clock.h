// The system clock of a Linux host: local time and the monotonic clock.
#pragma once

#include "platform/clock.h"

namespace gatewright {

class PosixClock : public Clock {
 public:
  ClockTime Now() override;
  int64_t MonotonicMs() override;
};

}  // namespace gatewright
