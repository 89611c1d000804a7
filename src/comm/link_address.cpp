#include "comm/link_address.h"

#include <charconv>

#include "text/dos_error.h"
#include "platform/settings.h"

namespace gatewright {
namespace {

/// A whole decimal number from `lo` to `hi`, or -1.
int WholeNumber(std::string_view s, int lo, int hi) {
  int v = -1;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return -1;
  return v;
}

[[noreturn]] void Malformed(std::string_view text) {
  throw DosError{68, 0, "malformed connection \"" + std::string(text) + "\""};
}

}  // namespace

std::string PortAddressText(const Environment& env, int port) {
  if (port < 1 || port > 99) throw DosError{68, 0, "port " + std::to_string(port)};
  if (auto v = env.Get(kPortSetting.Variable(std::to_string(port)))) return *v;
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::string PortSourceText(const Environment& env, int port) {
  const std::string name = kPortSetting.Variable(std::to_string(port));
  if (env.Get(name)) return "port COM" + std::to_string(port) + " (" + name + ")";
  return "port COM" + std::to_string(port) + " (/dev/ttyS" + std::to_string(port - 1) + ", " +
         name + " unset)";
}

LinkAddress ParseLinkAddress(std::string_view text) {
  LinkAddress a;
  if (text.starts_with("fd:")) {
    a.kind = LinkAddress::Kind::kDescriptor;
    a.number = WholeNumber(text.substr(3), 0, 1 << 30);
    if (a.number < 0) Malformed(text);
    return a;
  }
  if (text.starts_with("tcp:")) {
    std::string_view rest = text.substr(4);
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) Malformed(text);
    std::string_view host = rest.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    a.kind = LinkAddress::Kind::kTcp;
    a.path = std::string(host);
    a.number = WholeNumber(rest.substr(colon + 1), 1, 65535);
    if (a.path.empty() || a.number < 0) Malformed(text);
    return a;
  }
  if (text.empty()) Malformed(text);
  a.path = std::string(text);
  return a;
}

}  // namespace gatewright
