// The order dialogue: the door's own logic from its start to one of its ends.
#pragma once

#include "door.h"
#include "platform/command_starter.h"

namespace tallimar {
using namespace gatewright;

/// Sets the door identity, starts the framework, reads the settings and
/// screens and runs the steps; never returns normally (every end throws DoorEnd).
/// `commands` finds and starts the delivery command; null: none is looked up or run.
void RunOrderDialogue(Door& d, CommandStarter* commands);

}  // namespace tallimar
