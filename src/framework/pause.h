// The pause prompt.
#pragma once

#include "door.h"

namespace gatewright {

/// Holds the screen until the caller or the sysop presses a key.
void PressEnter(Door& d);

}  // namespace gatewright
