// Texts that only the sysop's screen shows.
#pragma once

#include <string_view>

#include "door.h"

namespace gatewright {

/// Writes a line at the local cursor (plain local output, then a line end).
/// It reaches a console only: standard error, which some boards show the
/// caller, gets a fatal error's one report line and nothing else.
void LocalNotice(Door& d, std::string_view line);

}  // namespace gatewright
