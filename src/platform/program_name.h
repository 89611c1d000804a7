// The running door's name, as its messages on standard error, the console's
// lines and the system log's ident give it.
#pragma once

#include <string>
#include <string_view>

namespace gatewright {

/// The name the door set, or "gatewright".
const std::string& ProgramName();
/// Sets the door's name; "" keeps the one set before.
void SetProgramName(std::string_view name);
/// Whether a door set its name.
bool ProgramNameSet();

}  // namespace gatewright
