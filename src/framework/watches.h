// The watches run from the input loop: keyboard time-out, time limit, port
// refresh, and the end of the door on a lost carrier.
#pragma once

#include <cstdint>

#include "door.h"

namespace tallimar {

/// One pass of the time watches; may end the door.
void CheckTimeouts(Door& d, int32_t& lastKey);
/// Shows the carrier loss locally and ends through ExitDoor("N").
[[noreturn]] void OnCarrierLost(Door& d);

}  // namespace tallimar
