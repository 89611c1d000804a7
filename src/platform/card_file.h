// Files that hold card numbers ("BBSTALLY.TLY", "lastcall.tly") must be
// regular files that no other account can read. These checks are shared by
// the door's own writes and by the installation check.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace gatewright {

/// Why card data must not be written into the file that `st` describes, or ""
/// when it may be: not a regular file (a pipe, a directory, a device), or
/// owned by another account than `euid` while its group or others have access.
/// A file of the door's own account with a wider mode is fine: the door
/// narrows it to 0600 before writing.
std::string CardFileRefusal(const struct stat& st, uid_t euid);

/// The same for `path` as it stands (links followed): "" also when the file
/// does not exist yet, since the door then creates it 0600.
std::string CardFileRefusalAt(const std::string& path);

/// What a non-regular file is, for messages: "a named pipe", "a directory", ...
std::string FileKindText(mode_t mode);

}  // namespace gatewright
