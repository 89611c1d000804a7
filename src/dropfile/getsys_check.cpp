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
  // An absolute path is followed by what names it in every report; a
  // relative one is not taken for a path there, so it is named here.
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  const std::string config = d.ConfigPath.empty() ? "the configuration" : ConfigShownName(d);
  const std::string named =
      absolute ? std::string(path) : std::string(path) + ", line 1 of " + config + ",";
  DoorError(d, 53, location, "the drop file " + named + " is missing or unreadable");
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
