// The start-up failures of the drop-file readers that end the program with
// a text on the local screen.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// Shows "Error reading PCBOARD.SYS" at the local cursor, reports `path` as
/// too short, waits 4 seconds and ends the program with exit code 1.
[[noreturn]] void EndPcboardSysError(Door& d, std::string_view path);

}  // namespace tallimar
