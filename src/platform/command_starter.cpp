#include "platform/command_starter.h"

#include <string.h>

namespace gatewright {

std::string CommandEnd::Describe() const {
  if (interruptedBy != 0) {
    const char* name = sigabbrev_np(interruptedBy);
    return std::string("was ended, its process group with it, on SIG") + (name ? name : "?");
  }
  switch (kind) {
    case Kind::kExited:
      return "exited with status " + std::to_string(code);
    case Kind::kSignalled: {
      const char* name = sigabbrev_np(code);
      return "was ended by signal " + std::to_string(code) +
             (name ? " (SIG" + std::string(name) + ")" : "");
    }
    case Kind::kTimedOut: {
      const int64_t s = limitMs / 1000;
      return "was still running after " +
             (s > 0 && limitMs % 1000 == 0 ? std::to_string(s) + " s"
                                           : std::to_string(limitMs) + " ms") +
             " and was ended";
    }
    case Kind::kNotStarted:
      return std::string("could not be started: ") + strerrordesc_np(code);
  }
  return "ended";
}

}  // namespace gatewright
