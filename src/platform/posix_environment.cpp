#include "platform/posix_environment.h"

#include <cstdlib>

namespace gatewright {

std::optional<std::string> PosixEnvironment::Get(std::string_view name) const {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace gatewright
