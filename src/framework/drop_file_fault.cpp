#include "framework/drop_file_fault.h"

#include <string>

#include "display/DISPLAY.h"
#include "display/fatal_report.h"
#include "display/local_utils.h"
#include "platform/program_name.h"

namespace gatewright {

namespace {

[[noreturn]] void EndForMissing(Door& d, const DropFileFault& fault) {
  // The caller is told before the pause, which a key, a hang-up or the
  // board's signal cuts short.
  BeginFatalEnd(d);
  d.screen.ClearAll();
  d.screen.Beep();
  d.screen.SetColor(0x0C);  // light red on black
  d.screen.SetCursor(19, 20);
  d.screen.Write("Error reading System File!!");
  PauseAfterLastScreen(d, 4);
  // The sysop's report names an absolute path's line of the configuration
  // on its way out; a relative one it cannot tell from a word, so it is
  // named here, the same way.
  const std::string& path = fault.path;
  const bool relative =
      !path.empty() && path[0] != '/' && path[0] != '\\' && !(path.size() >= 2 && path[1] == ':');
  const std::string namedBy =
      relative && !d.ConfigPath.empty() ? ", line 1 of " + ConfigShownName(d) + "," : "";
  DoorError(d, 53, fault.location, "the drop file " + path + namedBy + " is missing or unreadable");
}

[[noreturn]] void EndForShortPcboardSys(Door& d, const DropFileFault& fault) {
  BeginFatalEnd(d);
  d.screen.Beep();
  d.screen.Write("Error reading PCBOARD.SYS");
  FinishFatalEnd(d,
                 ProgramName() + ": error reading PCBOARD.SYS: " + fault.path +
                     " is missing or shorter than its record",
                 4);
}

}  // namespace

void EndForDropFileFault(Door& d, const DropFileFault& fault) {
  if (fault.kind == DropFileFault::Kind::kMissing) EndForMissing(d, fault);
  EndForShortPcboardSys(d, fault);
}

}  // namespace gatewright
