// The drop-file readers. Each reads rec.DropFilePath into the caller record,
// setting DropFileKind first.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// Throws a DropFileFault (kMissing at `location`) when the drop file is
/// missing or unreadable; RunDropFileReader turns it into the run's end.
void CheckDropFileExists(Door& d, std::string_view path, int location);

void ReadPcboardSys(Door& d);
void ReadUsersSys(Door& d);
void ReadPcboardDat(Door& d);
void ReadDoorSys(Door& d);
void ReadCallinfoBbs(Door& d);
void ReadUserinfoDat(Door& d);
void ReadChainTxt(Door& d);
void ReadDorinfoDef(Door& d);
void ReadSfdoorsDat(Door& d);
void ReadGtuserBbs(Door& d);
void ReadTribbsSys(Door& d);
void ReadDoor32Sys(Door& d);

}  // namespace tallimar
