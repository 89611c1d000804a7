// Clears a line from a column to its end on both screens.
#pragma once

#include "door.h"

namespace gatewright {

/// Clears from (row, col) to the end of the line on background `bg`.
void CLREOL(Door& d, int row, int col, int bg);

}  // namespace gatewright
