// Running a program the sysop configured, with no shell: found once by its
// word, then started with an argument list and an environment made whole by
// the caller of this interface, its standard input given as bytes. A started
// command runs in a session of its own under a small supervisor process,
// which ends it after a time limit, so the door neither waits for it nor
// leaves it running for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/file_service.h"

namespace gatewright {

/// How long a command may run, and how long it has after SIGTERM before SIGKILL.
inline constexpr int64_t kCommandLimitMs = 60000;
inline constexpr int64_t kCommandGraceMs = 5000;

struct DetachedCommand {
  std::string program;                   // the file run, as FindProgram found it
  std::vector<std::string> args;         // the argument list, its first the word as written
  std::vector<std::string> environment;  // NAME=value: all the command gets
  std::string input;                     // its standard input, then end of file
  int64_t limitMs = kCommandLimitMs;
  int64_t graceMs = kCommandGraceMs;
};

/// How a command ended.
struct CommandEnd {
  enum class Kind { kExited, kSignalled, kTimedOut, kNotStarted };
  Kind kind = Kind::kExited;
  int code = 0;  // the exit status, the signal, or the errno of the failed start
  int64_t limitMs = 0;
  int interruptedBy = 0;  // the signal (SIGINT, SIGTERM, SIGHUP) that cut a Run short, else 0

  bool Succeeded() const { return kind == Kind::kExited && code == 0; }
  /// "exited with status 3", "was ended after 60 s", "could not start: ...".
  std::string Describe() const;
};

/// Where a found program is, or why there is none to run.
struct ProgramLookup {
  std::optional<std::string> path;
  std::string why;   // when there is none
  int dosError = 0;  // 53 not found, 70 not executable
};

/// What runs once a detached command has ended: in the supervisor, a fresh
/// program image that holds nothing of the door's (which may be gone), told
/// only the words `about` that Start was given, with its own file service and
/// clock and the door's debug log.
using CommandEnded = std::function<void(const CommandEnd&, const std::vector<std::string>& about,
                                        FileService& files, Clock& clock, const DebugLog& log)>;

/// The program's internal switch that makes it a supervisor (never typed by a sysop).
inline constexpr const char* kSuperviseSwitch = "--supervise-delivery";

class CommandStarter {
 public:
  virtual ~CommandStarter() = default;
  /// The file that `word` runs: a word with a "/" is a path (from the door's
  /// directory), any other is looked up in `searchPath` as a shell does; it
  /// must be a regular file this account may execute, of this account or
  /// root and not writable by its group or others, in folders no other
  /// account may change, all the way up (a folder others may write counts
  /// only with the sticky bit, and the entry below it this account's or
  /// root's); otherwise 70 says which file or folder fails.
  virtual ProgramLookup FindProgram(std::string_view word, std::string_view searchPath) = 0;
  /// Starts `command` and returns at once: standard output and error go to
  /// the starter's debug log (nowhere while it is off), no terminal, its own session and
  /// process group. The supervisor that waits for it is this program run
  /// afresh with kSuperviseSwitch, given only the command and `about`; its
  /// CommandEnded runs once the command has ended, or could not be started.
  virtual void Start(const DetachedCommand& command, const std::vector<std::string>& about) = 0;
  /// Runs `command` the same way but waits for it, its output on this
  /// process's standard error (the sysop's trial run). SIGINT, SIGTERM or
  /// SIGHUP meanwhile ends the command's process group (SIGTERM, then SIGKILL
  /// after the grace) and the run, with interruptedBy set.
  virtual CommandEnd Run(const DetachedCommand& command) = 0;
};

}  // namespace gatewright
