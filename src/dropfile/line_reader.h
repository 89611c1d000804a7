// Reading a text drop file as the readers see it: a fixed number of lines,
// a line that is not there being the empty text, each trimmed of blanks
// unless the format keeps them. Numeric lines are clamped to their field's
// range (BBS software writes 4294967295 for "unlimited"), and a clamped line's
// text is kept in the record so the writer can put it back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door.h"
#include "text/dos_error.h"
#include "text/text_util.h"

namespace gatewright {

/// Characters `from` (counting from 1) to `from + count - 1`, shorter or
/// empty where the text ends first.
std::string Mid(std::string_view text, size_t from, size_t count);
/// The last `count` characters (the whole text when it is shorter).
std::string Right(std::string_view text, size_t count);

/// The lines of a read drop file, numbered from 1, and the numeric reading of them.
class DropLines {
 public:
  /// `lines` as read; `rec` receives the clamped lines of format `kind`.
  DropLines(std::vector<std::string> lines, DropKind kind, CallerRecord& rec);

  /// Line `n`, or the empty text beyond the end of the file.
  const std::string& operator[](int n) const;
  /// Numeric value of line `n` clamped to int16, keeping the text when clamped.
  int16_t Int16(int n);
  /// Numeric value of line `n` clamped to int32, keeping the text when clamped.
  int32_t Int32(int n);
  /// Lines the file held, at most the format's count.
  int Count() const { return static_cast<int>(lines_.size()); }

 private:
  std::vector<std::string> lines_;
  DropKind kind_;
  CallerRecord& rec_;
};

/// Lines 1 to `count` of `path`; each trimmed when `trim` is set. A file of
/// fewer than `needed` lines (those up to the caller's name and time left)
/// throws 62: read as empty lines it would start a blank caller.
std::vector<std::string> ReadDropLines(FileReader& files, std::string_view path, int count,
                                       bool trim, int needed);

/// "Y" exactly gives `yes`, anything else 0.
int16_t YesFlag(std::string_view line, int16_t yes);
/// Minute of the day of a log-on time text: the numeric value of its first
/// two characters times 60 plus that of its last two ("9:05" gives 545).
int16_t LogonMinuteOf(std::string_view time_text);
/// Sets LogonTimeText to the clock's HH:MM and LogonMinute from it.
void LogonFromClock(Door& d, CallerRecord& r);
/// Today as MM-DD-YY.
std::string TodayMmDdYy(Door& d);

/// Runs `f`, giving a DosError without a location the reader's location code.
template <class F>
void AtLocation(int location, F&& f) {
  try {
    f();
  } catch (DosError& e) {
    if (e.location == 0) e.location = location;
    throw;
  }
}

}  // namespace gatewright
