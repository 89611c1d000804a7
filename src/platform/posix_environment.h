// The process environment of the door.
#pragma once

#include "platform/environment.h"

namespace gatewright {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) const override;
  /// A version that passes the start-up check; there is no DOS underneath.
  std::pair<int, int> DosVersion() const override { return {6, 22}; }
};

}  // namespace gatewright
