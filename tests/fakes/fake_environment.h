// An environment of a few variables set by the test.
#pragma once

#include <map>
#include <string>

#include "platform/environment.h"

namespace gatewright {

class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string, std::less<>> vars;
  std::pair<int, int> version{6, 22};

  std::optional<std::string> Get(std::string_view name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::pair<int, int> DosVersion() const override { return version; }
};

}  // namespace gatewright
