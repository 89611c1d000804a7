// The drop-file writers, one per kind that is written back.
#pragma once

#include "door.h"

namespace gatewright {

void WritePcboardSys(Door& d);
void WriteUsersSys(Door& d);
void WriteDoorSys(Door& d);
void WriteCallinfoBbs(Door& d);
void WriteDorinfoDef(Door& d);
void WriteSfdoorsDat(Door& d);
void WriteUserinfoDat(Door& d);
void WriteTribbsSys(Door& d);

/// Runs the writer of rec.DropFileKind. Returns false when no kind was read;
/// the kinds left as the BBS wrote them write nothing and return true.
bool WriteDropFile(Door& d);

}  // namespace gatewright
