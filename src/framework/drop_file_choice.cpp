#include "framework/drop_file_choice.h"

#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/getsys_check.h"
#include "framework/drop_file_fault.h"
#include "framework/startup.h"
#include "text/numeric.h"
#include "text/text_util.h"

namespace tallimar {

namespace {

bool TailIs(std::string_view path, std::string_view name) { return EndsWith(path, name); }

// A missing line, or a value below 1, gives 1.
int16_t LineOrOne(Door& d, std::string* text) {
  if (!d.config || d.config->next >= d.config->lines.size()) return 1;
  std::string line = ReadConfigLine(d);
  if (text) *text = line;
  int16_t v = NumericValue16(line);
  return v < 1 ? int16_t(1) : v;
}

// The reader of `kind` itself.
void ReadByKind(Door& d, int kind);

}  // namespace

int DropFileKindFor(std::string_view configured) {
  // The kind is the name's, whatever case the configuration writes it in.
  const std::string upper = UpperAscii(configured);
  const std::string_view path = upper;
  // DOOR32.SYS is tested first: its end "DOOR32.SYS" is no other kind's.
  if (TailIs(path, "DOOR32.SYS")) return 11;
  if (TailIs(path, "PCBOARD.SYS")) return 1;
  if (TailIs(path, "USERS.SYS")) return 2;
  if (TailIs(path, "DOOR.SYS")) return 3;
  if (TailIs(path, "CALLINFO.BBS")) return 4;
  if (TailIs(path, "CHAIN.TXT")) return 5;
  std::string_view last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  if (last12.find("DORINFO") != std::string_view::npos) return 6;
  if (TailIs(path, "SFDOORS.DAT")) return 7;
  if (TailIs(path, "USERINFO.DAT")) return 8;
  if (TailIs(path, "GTUSER.BBS")) return 9;
  if (TailIs(path, "TRIBBS.SYS")) return 10;
  return 0;
}

void RunDropFileReader(Door& d, int kind) {
  try {
    ReadByKind(d, kind);
  } catch (const DropFileFault& fault) {
    EndForDropFileFault(d, fault);
  }
}

namespace {

void ReadByKind(Door& d, int kind) {
  CallerRecord& r = d.rec;
  switch (kind) {
    case 1: ReadPcboardSys(d); break;
    case 2: ReadUsersSys(d); break;
    case 3: ReadDoorSys(d); break;
    case 4: ReadCallinfoBbs(d); break;
    case 5: ReadChainTxt(d); break;
    case 6: ReadDorinfoDef(d); break;
    case 7: ReadSfdoorsDat(d); break;
    case 8: {
      // USERINFO.DAT adds to what the DOOR.SYS beside it gives.
      std::string userinfo = r.DropFilePath;
      r.DropFilePath = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
      ReadDoorSys(d);
      r.DropFilePath = userinfo;
      ReadUserinfoDat(d);
      break;
    }
    case 9: {
      std::string portText;
      r.ComPort = LineOrOne(d, &portText);
      r.ComPortText = portText;
      r.NodeNumber = LineOrOne(d, nullptr);
      ReadGtuserBbs(d);
      break;
    }
    case 10: ReadTribbsSys(d); break;
    case 11: ReadDoor32Sys(d); break;
    default: break;
  }
}

}  // namespace

}  // namespace tallimar
