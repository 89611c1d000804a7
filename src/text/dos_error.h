// The door's one error type: a failed file, line or conversion operation
// carrying its error number to the fatal-error path. Thrown from the
// lowest rooms (number conversion, file services, the caller's line).
#pragma once

#include <string>

namespace gatewright {

/// A failed file or run-time operation: the error number of the error table
/// (53 file not found, 61 disk full, 62 input past end, ...) and the location
/// code reported in "GATEWR.ERR" (0 where none applies).
struct DosError {
  int number = 0;
  int location = 0;
  std::string detail;  // what failed, for the sysop (standard error, debug log), never the caller
  /// The operation and the file, "open /srv/door/tallimar.scr", where a file
  /// operation failed and no line of a file is to blame; the error log's line
  /// field names them then.
  std::string failed = {};
  /// What the failure cost, in a line of its own after the error's line in
  /// "GATEWR.ERR" (an order that could not be recorded, named); empty: none.
  std::string note = {};
};

}  // namespace gatewright
