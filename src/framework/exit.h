// The door's ways out: the orderly exit with write-back, and the immediate end.
#pragma once

#include <functional>
#include <string_view>

#include "door.h"

namespace gatewright {

/// Farewell for mode "Y", drop-file write-back, port released, exit code 0.
[[noreturn]] void ExitDoor(Door& d, std::string_view mode);
/// Ends the program at once with exit code 0: no farewell, no write-back; the
/// port and the terminals are still given back.
[[noreturn]] void EndAtOnce(Door& d);

/// Runs a door's dialogue to its end and returns the exit code: DoorEnd's
/// own, or the fatal-error path's (the caller's line, GATEWR.ERR, the
/// sysop's report) for a DosError or any other exception, the latter as
/// error 51. Every door's main ends through here.
int RunToEnd(Door& d, const std::function<void()>& dialogue);

}  // namespace gatewright
