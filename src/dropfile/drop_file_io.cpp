// The reader and the writer of each drop-file kind. The kinds' facts are the
// table of drop_file_kind.h; a kind written back here is one that table says
// is written back.
#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"

namespace gatewright {

namespace {

// USERINFO.DAT adds to what the DOOR.SYS beside it gives.
void ReadUserinfoAfterDoorSys(Door& d) {
  CallerRecord& r = d.rec;
  const std::string userinfo = r.DropFilePath;
  r.DropFilePath = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
  ReadDoorSys(d);
  r.DropFilePath = userinfo;
  ReadUserinfoDat(d);
}

struct KindIo {
  DropKind kind;
  void (*read)(Door&);
  void (*write)(Door&);  // nullptr: left as the BBS wrote it
};

constexpr KindIo kKindIo[] = {
    {DropKind::kPcboardSys, ReadPcboardSys, WritePcboardSys},
    {DropKind::kUsersSys, ReadUsersSys, WriteUsersSys},
    {DropKind::kDoorSys, ReadDoorSys, WriteDoorSys},
    {DropKind::kCallinfoBbs, ReadCallinfoBbs, WriteCallinfoBbs},
    {DropKind::kChainTxt, ReadChainTxt, nullptr},
    {DropKind::kDorinfoDef, ReadDorinfoDef, WriteDorinfoDef},
    {DropKind::kSfdoorsDat, ReadSfdoorsDat, WriteSfdoorsDat},
    {DropKind::kUserinfoDat, ReadUserinfoAfterDoorSys, WriteUserinfoDat},
    {DropKind::kGtuserBbs, ReadGtuserBbs, nullptr},
    {DropKind::kTribbsSys, ReadTribbsSys, WriteTribbsSys},
    {DropKind::kDoor32Sys, ReadDoor32Sys, nullptr},
};

const KindIo* IoOf(DropKind kind) {
  for (const KindIo& io : kKindIo) {
    if (io.kind == kind) return &io;
  }
  return nullptr;
}

}  // namespace

void ReadDropFile(Door& d, DropKind kind) {
  if (const KindIo* io = IoOf(kind)) io->read(d);
}

bool WriteDropFile(Door& d) {
  const KindIo* io = IoOf(d.rec.DropFileKind);
  if (io == nullptr) return false;
  if (io->write != nullptr) io->write(d);
  return true;
}

}  // namespace gatewright
