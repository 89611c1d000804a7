#include "dropfile/getsys_check.h"

#include <string>

#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "door_end.h"
#include "dropfile/GETSYS.h"
#include "platform/program_name.h"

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
  DoorError(d, 53, location, "the drop file " + std::string(path) + " is missing or unreadable");
}

void EndPcboardSysError(Door& d, std::string_view path) {
  BeginFatalEnd(d);
  const std::string text = "Error reading PCBOARD.SYS";
  d.screen.Beep();
  d.screen.Write(text);
  FinishFatalEnd(d,
                 ProgramName() + ": error reading PCBOARD.SYS: " + std::string(path) +
                     " is missing or shorter than its record",
                 4);
}

}  // namespace tallimar
