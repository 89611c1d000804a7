// Where the caller of a direct-mode port is: `GATEWRIGHT_COM<n>` if set, else
// the n-th serial port. The value is a device path, `fd:N` (a descriptor the
// BBS left open) or `tcp:HOST:PORT` (a BBS that listens for its doors;
// `tcp:[::1]:PORT` for an IPv6 address).
#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace gatewright {

struct LinkAddress {
  enum class Kind { kDevice, kDescriptor, kTcp };
  Kind kind = Kind::kDevice;
  std::string path;  // kDevice: the device; kTcp: the host
  int number = -1;   // kDescriptor: the descriptor; kTcp: the port
  bool operator==(const LinkAddress&) const = default;
};

/// The connection text of port `port` (1..99); throws DosError 68 outside that range.
std::string PortAddressText(const Environment& env, int port);
/// Where port `port`'s connection text comes from, for a report:
/// "port COM2 (GATEWRIGHT_COM2)" or "port COM2 (/dev/ttyS1, GATEWRIGHT_COM2 unset)".
std::string PortSourceText(const Environment& env, int port);
/// Reads a connection text; throws DosError 68 when it is malformed.
LinkAddress ParseLinkAddress(std::string_view text);

}  // namespace gatewright
