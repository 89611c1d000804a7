// The door's ways out: the orderly exit with write-back, and the immediate end.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// Farewell for mode "Y", drop-file write-back, port released, exit code 0.
[[noreturn]] void ExitDoor(Door& d, std::string_view mode);
/// Ends the program at once with exit code 0: no farewell, no write-back; the
/// port and the terminals are still given back.
[[noreturn]] void EndAtOnce(Door& d);

}  // namespace tallimar
