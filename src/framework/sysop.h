// The sysop's chat and shell, which take over the door for a while and give
// it back where it was.
#pragma once

#include "door.h"

namespace tallimar {

void SysopShell(Door& d);
void SysopChat(Door& d);
/// Sends rows 1 to 23 of a saved screen to both screens as runs of one colour.
void RedrawScreen(Door& d, const ScreenImage& image);

}  // namespace tallimar
