// The door's ways out: the orderly exit with write-back, and the immediate end.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// Farewell for mode "Y", drop-file write-back, port released, exit code 0.
[[noreturn]] void ExitDoor(Door& d, std::string_view mode);
/// The caller's last screen is complete: from now it is held before the exit.
void MarkLastScreen(Door& d);
/// Holds the last screen for 3 seconds after it was shown, ended at once by
/// any key of the caller or the sysop and by the end of the call. Nothing
/// to hold when no last screen was marked or no line carries it.
void HoldLastScreen(Door& d);
/// Ends the program at once with exit code 0: no farewell, no write-back; the
/// port and the terminals are still given back.
[[noreturn]] void EndAtOnce(Door& d);

}  // namespace tallimar
