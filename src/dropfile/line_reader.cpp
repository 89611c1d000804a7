#include "dropfile/line_reader.h"

#include <limits>

#include "dropfile/caller_record.h"
#include "text/dos_error.h"
#include "text/numeric.h"
#include "text/text_lines.h"

namespace gatewright {
namespace {

const std::string kNoLine;

/// True when the rounded value of `text` lies outside [lo, hi].
bool OutOfRange(std::string_view text, int64_t lo, int64_t hi) {
  // ClampedValue32 saturates, so a value at int32's ends needs the checked read
  // to tell a fitting 2147483647 from a clamped 4294967295.
  int32_t v = ClampedValue32(text);
  if (v < lo || v > hi) return true;
  if (v == std::numeric_limits<int32_t>::max() || v == std::numeric_limits<int32_t>::min()) {
    try {
      NumericValue32(text);
    } catch (const DosError&) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Mid(std::string_view text, size_t from, size_t count) {
  if (from < 1 || from > text.size()) return "";
  return std::string(text.substr(from - 1, count));
}

std::string Right(std::string_view text, size_t count) {
  return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

DropLines::DropLines(std::vector<std::string> lines, DropKind kind, CallerRecord& rec)
    : lines_(std::move(lines)), kind_(kind), rec_(rec) {}

const std::string& DropLines::operator[](int n) const {
  if (n < 1 || n > Count()) return kNoLine;
  return lines_[n - 1];
}

int16_t DropLines::Int16(int n) {
  const std::string& text = (*this)[n];
  int16_t v = ClampedValue16(text);
  if (OutOfRange(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max())) {
    rec_.ClampedLines.push_back(ClampedLine{kind_, n, text, v});
  }
  return v;
}

int32_t DropLines::Int32(int n) {
  const std::string& text = (*this)[n];
  int32_t v = ClampedValue32(text);
  if (OutOfRange(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
    rec_.ClampedLines.push_back(ClampedLine{kind_, n, text, v});
  }
  return v;
}

std::vector<std::string> ReadDropLines(FileReader& files, std::string_view path, int count,
                                       bool trim, int needed) {
  std::vector<std::string> lines = SplitTextLines(files.ReadAll(path));
  if (lines.size() < static_cast<size_t>(needed)) {
    const std::string held = lines.size() == 1 ? "1 line" : std::to_string(lines.size()) + " lines";
    // The first line that is missing is the one that failed.
    throw DosError{62, int(lines.size()) + 1,
                   "the drop file " + std::string(path) + " has " + held +
                       "; its format needs at least " + std::to_string(needed)};
  }
  if (lines.size() > static_cast<size_t>(count)) lines.resize(count);
  if (trim) {
    for (std::string& l : lines) l = TrimBlanks(l);
  }
  return lines;
}

int16_t YesFlag(std::string_view line, int16_t yes) {
  return line == "Y" ? yes : 0;
}

int16_t LogonMinuteOf(std::string_view time_text) {
  int32_t m =
      int32_t{ClampedValue16(Mid(time_text, 1, 2))} * 60 + ClampedValue16(Right(time_text, 2));
  if (m > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (m < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(m);
}

void LogonFromClock(Door& d, CallerRecord& r) {
  const ClockTime now = d.clock.Now();
  r.LogonTimeText = now.TimeText().substr(0, 5);
  r.LogonMinute = static_cast<int16_t>(now.MinuteOfDay());
}

std::string TodayMmDdYy(Door& d) {
  std::string date = d.clock.DateText();
  return date.substr(0, 6) + Right(date, 2);
}

}  // namespace gatewright
