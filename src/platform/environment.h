// The process environment and the DOS version query.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/visible_text.h"

namespace gatewright {

class Environment {
 public:
  virtual ~Environment() = default;
  /// The variable's value, or nullopt when it is not set.
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
  /// Major and minor DOS version; the real one answers a version that passes the check.
  virtual std::pair<int, int> DosVersion() const { return {6, 22}; }
};

/// The character set of the terminal as the environment's locale names it.
inline OutputCharset LocaleCharset(const Environment& env) {
  auto get = [&](std::string_view name) { return env.Get(name).value_or(""); };
  return CharsetOfLocale(get("LC_ALL"), get("LC_CTYPE"), get("LANG"));
}

}  // namespace gatewright
