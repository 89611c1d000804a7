// What CLRMOL and CLREOL share: a clearing string sent to an ANSI caller at a
// position, with the tracked position and the local cursor left as the door
// expects.
#pragma once

#include <string>

#include "door.h"

namespace gatewright {

/// The colour sequence of bright white on `bg`.
std::string ClearColour(Door& d, int bg);

/// Sends `clear` to an ANSI caller at (row, col), CurRow/CurCol ending there;
/// then the local cursor goes to CurRow/CurCol. A caller without ANSI gets
/// nothing and the tracked position stays.
void ClearStretchRemote(Door& d, int row, int col, const std::string& clear);

}  // namespace gatewright
