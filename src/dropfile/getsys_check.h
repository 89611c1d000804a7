// What a drop-file reader reports when its file cannot start a run: the
// reader throws a DropFileFault, and the framework (RunDropFileReader) tells
// the sysop, pauses and ends the program, so the readers know no screen.
#pragma once

#include <string>
#include <string_view>

#include "door.h"

namespace gatewright {

/// A drop file the run cannot start from.
struct DropFileFault {
  enum class Kind {
    kMissing,         // missing or unreadable: error 53 at `location`
    kPcboardSysShort  // PCBOARD.SYS missing or shorter than its record
  };
  Kind kind;
  std::string path;
  int location = 0;
};

/// Reports `path` (PCBOARD.SYS) as too short: throws a kPcboardSysShort fault.
[[noreturn]] void EndPcboardSysError(Door& d, std::string_view path);

}  // namespace gatewright
