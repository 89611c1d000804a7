// The watches run from the input loop: keyboard time-out, time limit, port
// refresh, and the end of the door on a lost carrier.
#pragma once

#include <cstdint>
#include <string>

#include "door.h"

namespace gatewright {

/// One pass of the time watches; may end the door.
void CheckTimeouts(Door& d);
/// Shows the carrier loss locally and ends through ExitDoor("N").
[[noreturn]] void OnCarrierLost(Door& d);
/// Registers OnCarrierLost as the kit's carrier-loss callback and switches it on.
void ArmCarrierWatch(Door& d);
/// Monotonic ms at which the watches next have something to do (a refresh
/// window opening, the keyboard time-out), so the input loop can sleep until then.
int64_t NextWatchDeadline(Door& d);
/// "Keyboard timeout after 5.0 minutes . . ." for a time-out of `seconds`.
std::string KeyboardTimeoutMessage(int seconds);

}  // namespace gatewright
