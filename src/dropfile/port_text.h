// The port number of a drop file's port line.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatewright {

/// "COM1", "com1:" and "COM0" give the number after the first three
/// characters; a line that does not begin with "COM" in any case (some BBS
/// software writes a bare "1") is taken as a number whole.
int16_t PortNumberOf(std::string_view port_text);

/// True for the ports a serial call can use, 1 to 15.
inline bool UsablePort(int port) {
  return port >= 1 && port <= 15;
}

}  // namespace gatewright
