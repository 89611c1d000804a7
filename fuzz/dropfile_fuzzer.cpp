// Every drop-file reader on any bytes: the first byte chooses the format,
// the rest is the file (for the PCBoard kinds, split among PCBOARD.SYS, the
// users file and USERS.SYS). A reader may end the door or fail with an error
// number; it must never crash or hang. What it read is then written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_end.h"
#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "fakes/test_door.h"

using namespace tallimar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const char* const kPaths[] = {"PCBOARD.SYS", "USERS.SYS",    "DOOR.SYS",    "CALLINFO.BBS",
                                       "CHAIN.TXT",   "DORINFO1.DEF", "SFDOORS.DAT", "USERINFO.DAT",
                                       "GTUSER.BBS",  "TRIBBS.SYS",   "DOOR32.SYS"};
  const int kind = data[0] % 11 + 1;
  TestDoor t;
  t.door.rec.DropFilePath = kPaths[kind - 1];
  std::string users_path = "USERS";
  if (kind <= 2) {
    const size_t third = bytes.size() / 3;
    t.files.Put("PCBOARD.SYS", bytes.substr(0, third));
    t.files.Put("USERS", bytes.substr(third, third));
    if (kind == 2) t.files.Put("USERS.SYS", bytes.substr(2 * third));
    std::string dat;
    for (int i = 0; i < 28; ++i) dat += "\r\n";
    t.files.Put("PCBOARD.DAT", dat + users_path + "\r\n");
  } else {
    t.files.Put(t.door.rec.DropFilePath, bytes);
    if (kind == 8) t.files.Put("DOOR.SYS", bytes);
  }
  using Reader = void (*)(Door&);
  static const Reader kReaders[] = {ReadPcboardSys, ReadUsersSys,   ReadDoorSys,    ReadCallinfoBbs,
                                    ReadChainTxt,   ReadDorinfoDef, ReadSfdoorsDat, ReadUserinfoDat,
                                    ReadGtuserBbs,  ReadTribbsSys,  ReadDoor32Sys};
  try {
    kReaders[kind - 1](t.door);
    WriteDropFile(t.door);
  } catch (const DosError&) {
  } catch (const DoorEnd&) {
  }
  return 0;
}
