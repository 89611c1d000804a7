// The caller's connection that a DOOR32.SYS file names. BBS software fills
// its comm type and handle lines inconsistently, so the handle is believed
// only when it is really an open socket or terminal.
#pragma once

#include "door.h"

namespace gatewright {

/// Applies the connection of a DOOR32.SYS read: "/FD" keeps standard input and
/// output; a usable line-2 handle becomes the connection ("fd:N"); otherwise
/// comm type 0 makes a local call and any other ends with DosError 68.
/// True when it named a descriptor: the run is then remote whatever the
/// speed line says.
bool ApplyDoor32Connection(Door& d);

}  // namespace gatewright
