// The setup check as a command of the tallimar program.
#pragma once

#include <string>
#include <vector>

namespace tallimar {

/// Runs `tallimar --check CONFIG [--node N]` (args from "--check" on); prints
/// one line per finding on standard output and returns the exit code: 0 when
/// nothing is wrong, 1 when something is, 2 for a bad command line.
int RunCheckCommand(const std::vector<std::string>& args);

}  // namespace tallimar
