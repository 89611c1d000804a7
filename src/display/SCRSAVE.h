// The screen save used around the sysop's chat and shell.
#pragma once

#include "door.h"

namespace tallimar {

/// Fills `buffer` with the 2000 cells of the local screen.
void SCRSAVE(Door& d, ScreenImage& buffer, int page, int fast);
/// The copy that SCRSAVE asks for.
void CopyScreen(Door& d, ScreenImage& buffer, int page, int fast);

}  // namespace tallimar
