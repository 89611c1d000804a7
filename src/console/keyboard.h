// The sysop's local keyboard, decoded into PC key texts.
#pragma once

#include <string>

namespace gatewright {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// The next key without waiting: "" when none, one byte for an ordinary key,
  /// or the two bytes 0 and the scan code for an extended key (Up is "\0\x48").
  virtual std::string ReadKey() = 0;
  /// Monotonic time at which a half-received key sequence must be resolved
  /// (a lone ESC), or -1 when none is pending.
  virtual int64_t PendingDeadlineMs() const { return -1; }
};

}  // namespace gatewright
