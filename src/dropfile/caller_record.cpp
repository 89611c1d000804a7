#include "dropfile/caller_record.h"

#include <string_view>

#include "text/numeric.h"

namespace tallimar {

int MinuteOfDay(const std::string& time_text) {
  std::string_view t(time_text);
  int hours = ClampedValue16(t.substr(0, 2));
  int minutes = t.size() > 3 ? ClampedValue16(t.substr(3, 2)) : 0;
  return hours * 60 + minutes;
}

}  // namespace tallimar
