// Waiting for a lock another process holds (a sysop's script, a backup tool,
// a door on another node): the lock is tried without blocking and tried
// again after a pause that grows from a few milliseconds to half a second,
// for at most kLockPatienceMs. Each pause watches the signals, so the BBS's
// SIGTERM or SIGHUP ends the wait at once instead of waiting on a lock no one
// may ever let go.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace tallimar {

/// How long a lock held by someone else is waited for.
inline constexpr int64_t kLockPatienceMs = 10000;

/// Waits up to `ms` milliseconds, `waited_ms` into the wait; false when the
/// wait is to end now.
using LockPause = std::function<bool(int64_t ms, int64_t waited_ms)>;

enum class LockWait { kTaken, kStillHeld, kCallEnded };

/// Calls `try_lock` until it answers true, pausing between tries on `pause`
/// with `clock` keeping the time; gives up after kLockPatienceMs or when a
/// pause says the call ends. Without a pause the lock is tried only once.
LockWait WaitForLock(const std::function<bool()>& try_lock, Clock* clock,
                     const LockPause& pause);

}  // namespace tallimar
