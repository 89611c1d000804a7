// Which reader a drop-file path goes to, chosen by the end of the path.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// The drop-file kind that the end of an upper-cased path names, 0 for none.
int DropFileKindFor(std::string_view path);
/// Runs the reader of `kind` on rec.DropFilePath (USERINFO.DAT after the
/// DOOR.SYS of its directory; GTUSER.BBS after configuration lines 5 and 6).
void RunDropFileReader(Door& d, int kind);

}  // namespace tallimar
