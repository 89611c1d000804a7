// Texts that only the sysop's screen shows.
#pragma once

#include <string_view>

#include "door.h"

namespace tallimar {

/// Writes a line at the local cursor (plain local output, then a line end);
/// with no terminal attached the text also goes out as a notice.
void LocalNotice(Door& d, std::string_view line);

}  // namespace tallimar
