// `tallimar --deliver-test`: the sysop's delivery command run once, in the
// door's directory, with a sample order marked TALLIMAR_TEST=1, so the sysop
// sees the message arrive before a caller orders.
#pragma once

#include <string>
#include <vector>

namespace tallimar {

/// Runs `tallimar --deliver-test` (args from "--deliver-test" on) and returns
/// the exit code: 0 when the command succeeded, 1 when it failed or delivery
/// is off or unfit, 2 for a bad command line.
int RunDeliverTestCommand(const std::vector<std::string>& args);

}  // namespace tallimar
