// The system clock of a Linux host: local time texts and the monotonic clock.
#pragma once

#include "platform/clock.h"

namespace tallimar {

class PosixClock : public Clock {
 public:
  std::string TimeText() override;
  std::string DateText() override;
  int64_t MonotonicMs() override;
  int WallMillis() override;
};

}  // namespace tallimar
