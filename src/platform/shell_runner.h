// Runs the sysop's command interpreter on the console terminal.
#pragma once

namespace gatewright {

class ShellRunner {
 public:
  virtual ~ShellRunner() = default;
  enum class Outcome { kShellEnded, kCallGone };
  /// Runs the interactive shell and waits until the sysop leaves it, or until
  /// the caller's line hangs up or SIGHUP/SIGTERM arrives (kCallGone).
  virtual Outcome RunInteractive() = 0;
};

}  // namespace gatewright
