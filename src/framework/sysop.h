// The sysop's chat and shell, which take over the door for a while and give
// it back where it was.
#pragma once

#include <string>

#include "door.h"

namespace gatewright {

void SysopShell(Door& d);
void SysopChat(Door& d);
/// Sends rows 1 to 23 of a saved screen to both screens as runs of one colour.
void RedrawScreen(Door& d, const ScreenImage& image);

/// Where the dialogue stood when the sysop took over (screen, cursor, the
/// line being typed), so that chat and shell give it back the same way.
class SysopBreak {
 public:
  explicit SysopBreak(Door& d);
  /// Asks for Enter, redraws the saved screen and puts the cursor and the
  /// line being typed back.
  void Resume(Door& d);

 private:
  ScreenImage image_{};
  int16_t row_ = 1, col_ = 1;
  std::string line_;
};

}  // namespace gatewright
