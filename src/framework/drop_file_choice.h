// Which reader a drop-file path goes to, chosen by the end of the path.
#pragma once

#include <string_view>

#include "door.h"

namespace gatewright {

/// Every name the door reads a drop file by, for the messages about one it does not know.
inline constexpr std::string_view kKnownDropFileNames =
    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, "
    "CHAIN.TXT, GTUSER.BBS, TRIBBS.SYS and DOOR32.SYS";

/// The drop-file kind that the end of a path names (in any case), kNone for none.
DropKind DropFileKindFor(std::string_view path);
/// Runs the reader of `kind` on rec.DropFilePath (USERINFO.DAT after the
/// DOOR.SYS of its directory; GTUSER.BBS after configuration lines 5 and 6).
/// A drop file the reader reports it cannot start from ends the program:
/// the sysop is shown why, the caller told, and exit code 1 follows a pause
/// (error 53 and its GATEWR.ERR line for a missing file).
void RunDropFileReader(Door& d, DropKind kind);

}  // namespace gatewright
