// The drop-file readers. Each reads rec.DropFilePath into the caller record,
// setting DropFileKind first.
#pragma once

#include <string>
#include <string_view>

#include "door.h"

namespace gatewright {

/// Throws a DropFileFault (kMissing at `location`) when the drop file is
/// missing or unreadable; RunDropFileReader turns it into the run's end.
void CheckDropFileExists(Door& d, std::string_view path, int location);

void ReadPcboardSys(Door& d);
void ReadUsersSys(Door& d);
void ReadPcboardDat(Door& d);
/// The PCBOARD.DAT whose line 29 names the users file for the PCBOARD.SYS or
/// USERS.SYS of `r`: the file PCBDAT names, else the one beside the drop file.
std::string PcboardDatPath(const Door& d, const CallerRecord& r);
void ReadDoorSys(Door& d);
void ReadCallinfoBbs(Door& d);
void ReadUserinfoDat(Door& d);
void ReadChainTxt(Door& d);
void ReadDorinfoDef(Door& d);
void ReadSfdoorsDat(Door& d);
void ReadGtuserBbs(Door& d);
void ReadTribbsSys(Door& d);
void ReadDoor32Sys(Door& d);

/// Runs the reader of `kind` on rec.DropFilePath (USERINFO.DAT after the
/// DOOR.SYS of its directory); nothing for kNone.
void ReadDropFile(Door& d, DropKind kind);

}  // namespace gatewright
