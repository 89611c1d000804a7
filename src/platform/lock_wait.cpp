#include "platform/lock_wait.h"

#include <algorithm>

namespace gatewright {

namespace {

// Another node's append is over within milliseconds: the first tries come
// quickly, the later ones are spaced so a lock held for long costs no CPU.
constexpr int64_t kFirstPauseMs = 10;
constexpr int64_t kLongestPauseMs = 500;

}  // namespace

LockWait WaitForLock(const std::function<bool()>& try_lock, Clock* clock, const LockPause& pause,
                     const LockBlock& block) {
  if (try_lock()) return LockWait::kTaken;
  if (clock == nullptr || !pause) return LockWait::kStillHeld;
  const int64_t start = clock->MonotonicMs();
  const int64_t deadline = start + kLockPatienceMs;
  if (block) {
    for (;;) {
      if (!pause(0, clock->MonotonicMs() - start)) return LockWait::kCallEnded;
      if (deadline - clock->MonotonicMs() <= 0) return LockWait::kStillHeld;
      if (block()) return LockWait::kTaken;
    }
  }
  int64_t step = kFirstPauseMs;
  for (;;) {
    const int64_t left = deadline - clock->MonotonicMs();
    if (left <= 0) return LockWait::kStillHeld;
    if (!pause(std::min(step, left), clock->MonotonicMs() - start)) return LockWait::kCallEnded;
    if (try_lock()) return LockWait::kTaken;
    step = std::min(step * 2, kLongestPauseMs);
  }
}

}  // namespace gatewright
