// The sysop's function keys of the local keyboard, dispatched by key code.
#pragma once

#include "door.h"

namespace gatewright {

/// Extended key codes: scan code x 256.
enum SysopKeyCode : int {
  kKeyEsc = 27,
  kKeyAltX = 0x2D00,
  kKeyAltN = 0x3100,
  kKeyF3 = 0x3D00,
  kKeyF4 = 0x3E00,
  kKeyF5 = 0x3F00,
  kKeyF7 = 0x4100,
  kKeyF8 = 0x4200,
  kKeyF9 = 0x4300,
  kKeyF10 = 0x4400,
  kKeyHome = 0x4700,
  kKeyUp = 0x4800,
  kKeyLeft = 0x4B00,
  kKeyRight = 0x4D00,
  kKeyDown = 0x5000,
};

/// Acts on the sysop's key `code` (KeyCodeOf). True when the key ends the
/// current input (ESC in the chat).
bool DispatchSysopKey(Door& d, int code);
/// F9: switches the local display off (blank screen) or on again.
void ToggleLocalDisplay(Door& d);

}  // namespace gatewright
