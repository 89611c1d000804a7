// Caller input and the sysop keys: the one routine through which the door reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door.h"

namespace tallimar {

/// Reads one line from the caller and the local keyboard at once; the result
/// is in d.InputText ("-1" on time-out). Keys in `skipped` (the separators a
/// caller types by habit in a field of digits) are passed over, never taken.
void GetInput(Door& d, int maxLen, int timeout, int echoFg, int echoBg, int autoReturn,
              const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo,
              std::string_view skipped = {});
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

}  // namespace tallimar
