// Caller input and the sysop keys: the one routine through which the door reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door.h"

namespace gatewright {

/// What a question's line editor does beyond the usual rules.
struct InputEdit {
  /// Keys passed over, never taken: the separators a caller types by habit
  /// in a field of digits.
  std::string_view skipped = {};
  /// The text the line starts with; it stands on the screen already, just
  /// before the cursor.
  std::string_view initial = {};
  /// A backspace on the empty line ends the call with d.InputBackedOut set,
  /// so that the step can take the caller back into the field before.
  bool backOut = false;
  /// Keys that end a line holding something, as an Enter does (a month of
  /// one digit before its separator); on the empty line `skipped` holds.
  std::string_view ending = {};
  /// Keys passed over while the line is empty (a trunk prefix typed first).
  std::string_view skippedAtStart = {};
  /// A full answer that ends by itself looks at the caller's keys already
  /// typed after it: one that is neither a separator nor the Enter means the
  /// caller typed past the field, and d.InputRanOver is set.
  bool refuseRunOn = false;
  /// The answer's Enter adds no line end (a pause's key stays on its row).
  /// A time-out adds none either way; a caller that asks again after one
  /// passes this again.
  bool noLineEnd = false;
};

/// Reads one line from the caller and the local keyboard at once; the result
/// is in d.InputText ("-1" on time-out). An answer that ended by itself when
/// full owns the Enter that may follow it: that Enter, whenever it comes, is
/// dropped as the next key of whatever is asked then.
void GetInput(Door& d, int maxLen, int timeout, int echoFg, int echoBg, int autoReturn,
              const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo,
              const InputEdit& edit = {});
/// Before a question is asked again after an answer it did not take: the
/// caller's keys typed ahead are dropped, as a line's buffer is cleared before
/// a question, so a paste costs one redraw per read of the line and not one
/// per byte. Answers typed once the question is back are all kept.
void DropTypedAhead(Door& d);
/// One wait while the caller's line takes nothing (the kit's blocked-send
/// hook): the watches and the sysop's console keys act; may end the door.
void WaitForCallerLine(Door& d);
/// Milliseconds until the clock's next half-minute (the status line's refresh).
int64_t MsToNextHalfMinute(Door& d);
/// Seconds since midnight from the clock's time text.
int32_t SecondsOfDay(Door& d);
/// First byte + 256 x second byte of a key text.
int KeyCodeOf(std::string_view key);

}  // namespace gatewright
