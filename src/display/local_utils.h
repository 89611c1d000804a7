// Small routines on the local screen and the system: the large-letter banner,
// the local backspace, colour attributes, waits, the file test, the DOS version.
#pragma once

#include <cstdint>
#include <string_view>

#include "door.h"

namespace gatewright {

/// Draws `text` in 8 x 8 letters of `fill` (or full blocks) from (row, col).
void BigText(Door& d, std::string_view text, std::string_view fill, int row, int col, int attr);
/// Blanks the local cell before the cursor; gives back its position.
void LocalBackspace(Door& d, int16_t& row, int16_t& col);
/// Text-mode attribute of a colour pair; a foreground of 16 or more blinks.
int PackAttr(int fg, int bg);
void UnpackAttr(int& fg, int& bg, int attr);
/// Waits `n` whole seconds (0 returns at once), watching the line meanwhile:
/// a hang-up takes the carrier-loss path.
void WaitSeconds(Door& d, int n);
/// The caller's last screen is complete: from now it is held before the exit.
void MarkLastScreen(Door& d);
/// Holds the last screen for 3 seconds after it was shown, ended at once by
/// any key of the caller or the sysop and by the end of the call. Nothing
/// to hold when no last screen was marked or no line carries it.
void HoldLastScreen(Door& d);
/// A pause of `n` seconds after the caller's last screen (the fatal-error
/// path's, the one after the caller quits), ended at once by any key of the
/// caller or the sysop, which is taken, and by the end of the call. Once a
/// key has ended one, the pauses after it and the hold end at once too.
void PauseAfterLastScreen(Door& d, int n);
void DosVersion(Door& d, int16_t& major, int16_t& minor);

}  // namespace gatewright
