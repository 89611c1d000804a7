// The door's signal handling. SIGPIPE and SIGXFSZ are ignored, so a write to a
// vanished caller or past the file-size limit comes back as an error from the
// call. SIGHUP and SIGTERM write their number to a self-pipe that every wait
// polls, so they reach the main flow between two of its steps. The handlers
// are installed without SA_RESTART: a blocked read or write returns EINTR and
// the door gets to look at the flags. One instance at a time.
#pragma once

#include <csignal>

namespace tallimar {

class SignalPipe {
 public:
  /// Installs the dispositions; throws DosError 68 when no pipe can be made.
  SignalPipe();
  /// Puts back the dispositions found at construction and closes the pipe.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  /// Read end of the self-pipe, for poll.
  int Fd() const { return read_fd_; }
  /// Empties the pipe; true when a signal had arrived since the last drain.
  bool Drain();
  /// A SIGHUP arrived during this instance's life (the flag is set by the
  /// handler itself, so it holds before any drain).
  bool Hup() const;
  /// A SIGTERM arrived during this instance's life.
  bool Term() const;
  /// How many SIGHUP and SIGTERM have arrived: a waiter that compares it with
  /// the count it saw last cannot miss a wake-up that someone else drained.
  unsigned long Arrivals() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  struct sigaction old_hup_ {}, old_term_ {}, old_pipe_ {}, old_xfsz_ {};
};

}  // namespace tallimar
