// Blanks a stretch of one line on both screens.
#pragma once

#include "door.h"

namespace gatewright {

/// Blanks `len` cells from (row, col) on background `bg`.
void CLRMOL(Door& d, int row, int col, int len, int bg);

}  // namespace gatewright
