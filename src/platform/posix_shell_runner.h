// The sysop's shell on Linux: $SHELL (else /bin/sh) as an interactive shell
// on the console terminal, in a session of its own with that terminal as its
// controlling terminal and descriptors 0 to 2, inheriting nothing else. The
// door waits for it, watching the caller's connection and the signal pipe: a
// hang-up or SIGTERM ends the wait at once, and the shell's process group
// with it: SIGHUP and SIGTERM then, SIGKILL 2 s later.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell_runner.h"

namespace gatewright {

class PosixShellRunner : public ShellRunner {
 public:
  /// `console_path`: the console terminal's device ("" when none is attached);
  /// `connection_fd`: the caller's descriptor to watch for a hang-up (-1: none);
  /// `signal_fd`: the read end of the signal pipe; `call_gone`: asked when a
  /// signal arrived, empties the pipe and tells whether the call is over.
  PosixShellRunner(std::function<std::string()> console_path, std::function<int()> connection_fd,
                   int signal_fd, std::function<bool()> call_gone);

  Outcome RunInteractive() override;

  /// A console whose terminal is relayed (an attached socket console) keeps
  /// relaying while the shell runs: `fill` adds up to kMaxRelay descriptors to
  /// the wait, `serve` gets them back with what poll saw.
  static constexpr int kMaxRelay = 5;
  void SetRelay(std::function<int(pollfd*)> fill, std::function<void(const pollfd*, int)> serve) {
    relay_fill_ = std::move(fill);
    relay_serve_ = std::move(serve);
  }

 private:
  // What the shell's wait polls: the child's pidfd first, then the caller's
  // line and the signal pipe, then from `relay` on the relay's descriptors.
  std::vector<pollfd> ShellPollSet(int pidfd, int conn, size_t& relay) const;
  // Whether the poll saw the call end: the line hung up, or a signal ended it.
  bool CallEnded(const std::vector<pollfd>& fds, size_t relay, int conn) const;
  // Waits for the shell to end or the call to; `reaped` says the child was.
  Outcome WaitForShell(pid_t pid, int pidfd, bool& reaped);

  std::function<std::string()> console_path_;
  std::function<int()> connection_fd_;
  int signal_fd_;
  std::function<bool()> call_gone_;
  std::function<int(pollfd*)> relay_fill_;
  std::function<void(const pollfd*, int)> relay_serve_;
};

}  // namespace gatewright
