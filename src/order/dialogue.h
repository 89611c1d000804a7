// The order dialogue: the door's own logic from its start to one of its ends.
#pragma once

#include "door.h"

namespace tallimar {

/// Sets the door identity, starts the framework, reads the settings and
/// screens and runs the steps; never returns normally (every end throws DoorEnd).
void RunOrderDialogue(Door& d);

}  // namespace tallimar
