// Commands started on Linux: fork and execve, never a shell. A detached
// command is started through a double fork: the door waits only for the
// short-lived middle process, and the supervisor beneath it (its own session,
// the door's descriptors closed but the debug log's) feeds the command its
// input, logs its output, waits for it with a limit and ends its process
// group when the limit is reached.
#pragma once

#include "platform/command_starter.h"

namespace tallimar {

class PosixCommandStarter : public CommandStarter {
 public:
  ProgramLookup FindProgram(std::string_view word, std::string_view searchPath) override;
  void Start(const DetachedCommand& command, CommandEnded ended) override;
  CommandEnd Run(const DetachedCommand& command) override;
};

}  // namespace tallimar
