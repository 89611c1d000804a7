// Writing a whole buffer to a blocking descriptor: the one loop over short
// writes and EINTR that the files, the debug log and the console's notices
// share. Only write(2) is called, so it is safe in a signal handler too.
#pragma once

#include <string_view>

namespace gatewright {

/// Writes all of `bytes`; 0, or the errno of the failure (ENOSPC for a write
/// that took nothing).
int WriteAll(int fd, std::string_view bytes);

}  // namespace gatewright
