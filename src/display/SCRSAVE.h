// The screen save used around the sysop's chat and shell.
#pragma once

#include "door.h"

namespace gatewright {

/// Fills `buffer` with the 2000 cells of the local screen.
void SCRSAVE(Door& d, ScreenImage& buffer);

}  // namespace gatewright
