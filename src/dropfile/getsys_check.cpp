#include "dropfile/getsys_check.h"

#include <string>

#include "display/DISPLAY.h"
#include "display/fatal_report.h"
#include "display/local_utils.h"
#include "door_end.h"
#include "dropfile/GETSYS.h"

namespace tallimar {

void CheckDropFileExists(Door& d, std::string_view path, int location) {
  if (d.files.Exists(path)) return;
  // The caller is told before the pause, which a key, a hang-up or the
  // board's signal cuts short.
  BeginFatalEnd(d);
  const std::string text = "Error reading System File!!";
  d.screen.ClearAll();
  d.screen.Beep();
  d.screen.SetColor(0x0C);  // light red on black
  d.screen.SetCursor(19, 20);
  d.screen.Write(text);
  PauseAfterLastScreen(d, 4);
  // The sysop's report names an absolute path's line of the configuration
  // on its way out; a relative one it cannot tell from a word, so it is
  // named here, the same way.
  const bool relative =
      !path.empty() && path[0] != '/' && path[0] != '\\' && !(path.size() >= 2 && path[1] == ':');
  const std::string namedBy =
      relative && !d.ConfigPath.empty() ? ", line 1 of " + ConfigShownName(d) + "," : "";
  DoorError(d, 53, location,
            "the drop file " + std::string(path) + namedBy + " is missing or unreadable");
}

void EndPcboardSysError(Door& d, std::string_view path) {
  BeginFatalEnd(d);
  const std::string text = "Error reading PCBOARD.SYS";
  d.screen.Beep();
  d.screen.Write(text);
  FinishFatalEnd(d,
                 "tallimar: error reading PCBOARD.SYS: " + std::string(path) +
                     " is missing or shorter than its record",
                 4);
}

}  // namespace tallimar
