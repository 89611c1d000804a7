// GTUSER.BBS: one line of blank-separated fields. The port and node came from
// the door's configuration file before this reader runs.
#include <algorithm>
#include <array>
#include <optional>

#include "dropfile/GETSYS.h"
#include "dropfile/line_reader.h"
#include "text/dos_error.h"
#include "text/numeric.h"

namespace gatewright {
namespace {

constexpr DropKind kKind = DropKind::kGtuserBbs;
constexpr int kLocation = 45;

/// Security level from the first character of the line.
int32_t SecurityOfLetter(std::string_view line) {
  unsigned char c = line.empty() ? ' ' : static_cast<unsigned char>(line[0]);
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

/// Fields 1 to 8: the text between blank k and blank k+1, trimmed. A field
/// whose closing blank is missing (a line with fewer than nine) is empty.
std::array<std::string, 9> FieldsOf(const std::string& line) {
  std::array<std::optional<size_t>, 10> blank;  // blank[1..9], 0-based positions
  size_t from = 0;
  for (int k = 1; k <= 9; ++k) {
    // The seventh blank is looked for from the second character after the
    // sixth, so a blank directly after the sixth is passed over.
    size_t start = k == 1 ? 0 : (k == 7 ? *blank[6] + 2 : from);
    size_t p = start <= line.size() ? line.find(' ', start) : std::string::npos;
    if (p == std::string::npos) break;
    blank[k] = p;
    from = p + 1;
  }
  std::array<std::string, 9> fields;
  for (int k = 1; k <= 8; ++k) {
    if (blank[k] && blank[k + 1]) {
      fields[k] = TrimBlanks(std::string_view(line).substr(*blank[k], *blank[k + 1] - *blank[k]));
    }
  }
  return fields;
}

}  // namespace

void ReadGtuserBbs(Door& d) {
  d.rec.DropFileKind = kKind;
  CheckDropFileExists(d, d.rec.DropFilePath, kLocation);
  AtLocation(kLocation, [&] {
    CallerRecord r = d.rec;
    std::vector<std::string> lines = ReadDropLines(d.files, r.DropFilePath, 1, true, 0);
    if (lines.empty()) throw DosError{62, kLocation, "GTUSER.BBS holds no line"};
    const std::string& line = lines[0];
    auto f = FieldsOf(line);
    r.SecurityLevel = SecurityOfLetter(line);
    r.FirstName = f[1];
    r.LastName = f[2];
    std::replace(r.LastName.begin(), r.LastName.end(), ';', ' ');
    size_t comma = f[4].find(',');
    if (comma != std::string::npos) {
      r.DteRate = TrimBlanks(f[4].substr(0, comma));
      r.BaudRate = TrimBlanks(f[4].substr(comma + 1));
    } else {
      r.BaudRate = f[4];
    }
    if (f[4].find("LOCAL") != std::string::npos) r.BaudRate = "LOCAL";
    if (f[5] == "ANSI") r.ColorOn = -1;
    r.LastCallDate = f[6];
    int32_t minutes_a = ClampedValue32(f[7]);
    int32_t minutes_b = ClampedValue32(f[8]);
    r.LogonTimeText = Right(line, 5);
    r.LogonMinute = LogonMinuteOf(r.LogonTimeText);

    r.UserName = r.FirstName + " " + r.LastName;
    // A caller who logged on before midnight has a negative difference.
    int32_t since_logon = d.clock.Now().MinuteOfDay() - r.LogonMinute;
    if (since_logon < 0) since_logon += 1440;
    int64_t left = int64_t{std::min(minutes_a, minutes_b)} - since_logon;
    r.TimeLeftAtEntry = static_cast<int16_t>(std::clamp<int64_t>(left, INT16_MIN, INT16_MAX));
    r.LocalDisplay = -1;
    d.rec = std::move(r);
  });
}

}  // namespace gatewright
