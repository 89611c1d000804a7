// The sysop's files that decide where card data goes (the recipients of
// sealed orders, and the like): read with one set of rules, so no such file
// is taken as absent when it is only unreadable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file_service.h"

namespace tallimar {
using namespace gatewright;

/// A sysop's file as read: where it was found and its text.
struct SysopFile {
  std::string path;
  std::string text;
};

/// The file `variable` names when it is set and not empty, else `name` in the
/// door's directory. Nullopt only when `name` is not there at all ("no such
/// file"). A named file that is missing, and every other failure to read one
/// (a link that loops or leads nowhere, a folder this account cannot search,
/// not a regular file, another account's, open to others' writes, too large),
/// throws DosError: `what` and the file in its detail, the operation and the
/// file in its failed field. `spelling` says how `name` itself is found; a
/// file the variable names is found in any case, as every path the sysop gives.
std::optional<SysopFile> ReadSysopFile(FileService& files, const Environment& env,
                                       std::string_view name, Spelling spelling,
                                       std::string_view variable, std::string_view what);

}  // namespace tallimar
