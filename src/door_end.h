// The orderly way out of the door's main flow: an end with an exit code.
#pragma once

namespace gatewright {

/// Thrown to end the program; `main` catches it and returns `code`.
/// Destructors on the way close files, release the port and restore terminals.
struct DoorEnd {
  int code = 0;
};

}  // namespace gatewright
