// Commands started on Linux: fork and execve, never a shell. A detached
// command is started through a double fork: the door waits only for the
// short-lived middle process, and the supervisor beneath it (its own session,
// the door's descriptors closed but the debug log's) becomes this program run
// afresh with kSuperviseSwitch, told the command on its standard input: it
// holds nothing of the door's memory while it feeds the command its input,
// logs its output, waits for it with a limit and ends its process group when
// the limit is reached.
#pragma once

#include "platform/command_starter.h"
#include "platform/debug_log.h"

namespace gatewright {

class PosixCommandStarter : public CommandStarter {
 public:
  /// `log` gets the started commands' output and what became of their
  /// supervisors, and is handed to the supervisor; it must outlive this.
  explicit PosixCommandStarter(const DebugLog& log = DebugLog::Off()) : log_(log) {}

  ProgramLookup FindProgram(std::string_view word, std::string_view searchPath) override;
  void Start(const DetachedCommand& command, const std::vector<std::string>& about) override;
  CommandEnd Run(const DetachedCommand& command) override;

 private:
  const DebugLog& log_;
};

/// The supervisor's run, in the program started with kSuperviseSwitch: reads
/// what Start gave it, runs and waits for the command, then `ended`, with the
/// door's debug log as Start handed it on; the exit code.
int RunSupervisor(const CommandEnded& ended);

}  // namespace gatewright
