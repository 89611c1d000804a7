#include "platform/lock_wait.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_clock.h"

namespace gatewright {
namespace {

// A lock that lets go after `free_after_ms` on the fake clock, or never
// (-1); the pauses move the clock and are recorded.
struct HeldLock {
  FakeClock clock;
  int64_t start = clock.MonotonicMs();
  int64_t free_after_ms = -1;
  int64_t signal_after_ms = -1;
  int tries = 0;
  std::vector<int64_t> pauses;

  LockWait Wait() {
    return WaitForLock(
        [&] {
          ++tries;
          return free_after_ms >= 0 && clock.MonotonicMs() - start >= free_after_ms;
        },
        &clock,
        [&](int64_t ms, int64_t waited_ms) {
          EXPECT_EQ(waited_ms, clock.MonotonicMs() - start);
          pauses.push_back(ms);
          if (signal_after_ms >= 0 && clock.MonotonicMs() - start + ms > signal_after_ms) {
            clock.AdvanceTo(start + signal_after_ms);
            return false;
          }
          clock.Advance(ms);
          return true;
        });
  }
  int64_t Waited() { return clock.MonotonicMs() - start; }
};

TEST(LockWaitTest, AFreeLockIsTakenAtOnce) {
  HeldLock lock;
  lock.free_after_ms = 0;
  EXPECT_EQ(lock.Wait(), LockWait::kTaken);
  EXPECT_EQ(lock.tries, 1);
  EXPECT_TRUE(lock.pauses.empty());
}

TEST(LockWaitTest, ALockLetGoSoonIsTakenSoonAfter) {
  HeldLock lock;
  lock.free_after_ms = 35;  // another node's append
  EXPECT_EQ(lock.Wait(), LockWait::kTaken);
  EXPECT_EQ(lock.pauses, (std::vector<int64_t>{10, 20, 40}));
  EXPECT_LE(lock.Waited(), 70);
}

TEST(LockWaitTest, PausesGrowToHalfASecondAndEndAfterTenSeconds) {
  HeldLock lock;
  EXPECT_EQ(lock.Wait(), LockWait::kStillHeld);
  EXPECT_EQ(lock.Waited(), kLockPatienceMs);
  ASSERT_GE(lock.pauses.size(), 8u);
  EXPECT_EQ((std::vector<int64_t>(lock.pauses.begin(), lock.pauses.begin() + 8)),
            (std::vector<int64_t>{10, 20, 40, 80, 160, 320, 500, 500}));
  for (int64_t p : lock.pauses) EXPECT_LE(p, 500);
  // Few tries over ten seconds: a lock held for long costs no CPU.
  EXPECT_LT(lock.tries, 30);
}

TEST(LockWaitTest, ASignalEndsTheWaitAtOnce) {
  HeldLock lock;
  lock.signal_after_ms = 1500;
  EXPECT_EQ(lock.Wait(), LockWait::kCallEnded);
  EXPECT_EQ(lock.Waited(), 1500);
}

TEST(LockWaitTest, ABlockingWaitLooksAtTheCallBetweenBlocks) {
  // Each block ends on the wait's timer (a tick on the fake clock) or with
  // the lock; a look at the call comes before every block.
  struct Case {
    const char* name;
    int64_t free_after_ms, signal_after_ms;
    LockWait outcome;
    int64_t waited_ms;
  };
  const Case cases[] = {
      {"let go during the third block", 120, -1, LockWait::kTaken, 120},
      {"held for good", -1, -1, LockWait::kStillHeld, kLockPatienceMs},
      {"the call ends", -1, 200, LockWait::kCallEnded, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    const int64_t start = clock.MonotonicMs();
    int looks = 0;
    const LockWait got =
        WaitForLock([] { return false; }, &clock,
                    [&](int64_t ms, int64_t waited_ms) {
                      EXPECT_EQ(ms, 0);
                      EXPECT_EQ(waited_ms, clock.MonotonicMs() - start);
                      ++looks;
                      return c.signal_after_ms < 0 || waited_ms < c.signal_after_ms;
                    },
                    [&] {
                      const int64_t waited = clock.MonotonicMs() - start;
                      if (c.free_after_ms >= 0 && waited + kLockTickMs > c.free_after_ms) {
                        clock.AdvanceTo(start + c.free_after_ms);
                        return true;
                      }
                      clock.Advance(kLockTickMs);
                      return false;
                    });
    EXPECT_EQ(got, c.outcome);
    EXPECT_EQ(clock.MonotonicMs() - start, c.waited_ms);
    EXPECT_EQ(looks, c.waited_ms / kLockTickMs + 1);
  }
}

TEST(LockWaitTest, WithoutAPauseTheLockIsTriedOnce) {
  int tries = 0;
  EXPECT_EQ(WaitForLock([&] { return ++tries > 1; }, nullptr, {}), LockWait::kStillHeld);
  EXPECT_EQ(tries, 1);
}

}  // namespace
}  // namespace gatewright
