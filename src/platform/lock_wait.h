// Waiting for a lock another process holds (a sysop's script, a backup tool,
// a door on another node): for at most kLockPatienceMs, each step of the wait
// watching the signals, so the BBS's SIGTERM or SIGHUP ends the wait at once
// instead of waiting on a lock no one may ever let go.
//
// On Linux the wait is the kernel's own: one blocking lock request, asked
// for by a short-lived thread and left queued for the whole wait, so a
// waiter takes the lock the moment its holder lets go, however many wait
// beside it (a schedule of tries leaves a crowd of doors retrying at the
// same instants, one or two winning each time). The door's own thread waits
// for the answer kLockTickMs at a time, or until a signal comes, and looks
// at the signals and the line in between; no signal or timer of the process
// is borrowed, so a program the framework is built into keeps its own.
// Without a thread to be had the lock is tried again after a pause that
// grows from a few milliseconds to half a second.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace gatewright {

/// How long a lock held by someone else is waited for.
inline constexpr int64_t kLockPatienceMs = 10000;
/// How often a blocking wait for a lock comes back to look at the call.
inline constexpr int64_t kLockTickMs = 50;

/// Waits up to `ms` milliseconds (0: only looks), `waited_ms` into the wait;
/// false when the wait is to end now.
using LockPause = std::function<bool(int64_t ms, int64_t waited_ms)>;

/// Waits up to kLockTickMs for the lock itself: true once it is taken (or
/// failed for good), false when the tick passes or a signal comes first.
using LockBlock = std::function<bool()>;

enum class LockWait { kTaken, kStillHeld, kCallEnded };

/// Calls `try_lock` until it answers true, pausing between tries on `pause`
/// with `clock` keeping the time; with `block`, blocks on it between looks
/// at the call instead. Gives up after kLockPatienceMs or when a pause says
/// the call ends. Without a pause the lock is tried only once.
LockWait WaitForLock(const std::function<bool()>& try_lock, Clock* clock, const LockPause& pause,
                     const LockBlock& block = {});

}  // namespace gatewright
