#include "dropfile/PUTSYS.h"

namespace tallimar {

bool WriteDropFile(Door& d) {
  switch (d.rec.DropFileKind) {
    case 1:
      WritePcboardSys(d);
      return true;
    case 2:
      WriteUsersSys(d);
      return true;
    case 3:
      WriteDoorSys(d);
      return true;
    case 4:
      WriteCallinfoBbs(d);
      return true;
    case 6:
      WriteDorinfoDef(d);
      return true;
    case 7:
      WriteSfdoorsDat(d);
      return true;
    case 8:
      WriteUserinfoDat(d);
      return true;
    case 10:
      WriteTribbsSys(d);
      return true;
    // CHAIN.TXT, GTUSER.BBS and DOOR32.SYS are left as the BBS wrote them.
    case 5:
    case 9:
    case 11:
      return true;
    default:
      return false;
  }
}

}  // namespace tallimar
