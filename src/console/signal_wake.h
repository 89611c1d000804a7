// Signals that only wake a poll: the handler writes the signal's number to a
// pipe of its own and notes it, and the owner looks when the pipe is
// readable. The door uses it for SIGWINCH (its console's window changed);
// the attach program for SIGWINCH and the signals that end it. The handlers
// restart interrupted calls, so nothing else notices them. One instance at a
// time; the old dispositions come back when it goes.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace gatewright {

class SignalWake {
 public:
  explicit SignalWake(std::initializer_list<int> signals);
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  /// Read end of the pipe, for poll; -1 when no pipe could be made.
  int Fd() const { return read_fd_; }
  /// Empties the pipe and tells whether `signo` arrived since it was last taken.
  bool Take(int signo);

 private:
  int read_fd_ = -1;
  std::vector<std::pair<int, struct sigaction>> old_;
};

}  // namespace gatewright
