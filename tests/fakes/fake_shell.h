// A shell that records its runs and runs a test's action in place of the sysop.
#pragma once

#include <functional>

#include "platform/shell_runner.h"

namespace gatewright {

class FakeShell : public ShellRunner {
 public:
  int runs = 0;
  Outcome outcome = Outcome::kShellEnded;
  std::function<void()> during;  // what happens while the sysop is in the shell

  Outcome RunInteractive() override {
    ++runs;
    if (during) during();
    return outcome;
  }
};

}  // namespace gatewright
