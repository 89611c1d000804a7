// `tallimar --unseal IDENTITY [DIR]`, for the sysop's own computer: every
// sealed order record of DIR opened with the sysop's age identity file, and
// each record's ledger line printed, so the output is the clear ledger.
#pragma once

#include <string>
#include <vector>

namespace tallimar {

/// Runs the command (args from "--unseal" on). Records that cannot be opened
/// are named on standard error and the others still printed; returns 0 when
/// every record opened, 1 when one did not or the identity file is unfit,
/// 2 for a bad command line.
int RunUnsealCommand(const std::vector<std::string>& args);

}  // namespace tallimar
