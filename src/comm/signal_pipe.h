// The door's signal handling. SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGTSTP,
// SIGCONT and every other signal whose default action ends a process
// (SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
// SIGPOLL, SIGSTKFLT, SIGPWR, the real-time signals) are caught: the handler notes what came and
// writes a byte to a self-pipe that every wait polls, so they reach the main
// flow between two of its steps. The ending ones are carrier loss at once. A
// SIGPIPE or SIGXFSZ the kernel raises for the door's own write to a vanished
// caller or past the file-size limit is only noted: that write comes back as
// an error from the call.
//
// BBS software ends a call by signalling, often while the door's line still
// answers (Synchronet sends SIGHUP at once and keeps the pseudo-terminal
// open; ENiGMA½ sends one SIGHUP and nothing more). So a SIGHUP sent by a
// process (si_code SI_USER, SI_QUEUE, SI_TKILL), SIGTERM, SIGINT, SIGQUIT
// and the other ending signals end the call at once. A SIGHUP from the kernel means a controlling
// terminal hung up; it is only counted here, and whoever knows the terminals judges it.
//
// The handlers are installed without SA_RESTART (a blocked call returns EINTR
// and the door looks at the flags) and stay installed until the process
// exits: a signal that lands while the door is ending is noted, never the
// cause of death. One instance at a time.
#pragma once

#include <csignal>

#include "platform/wait_sources.h"

namespace gatewright {

class SignalPipe : public WaitSignals {
 public:
  /// Installs the handlers; throws DosError 68 when no pipe can be made.
  SignalPipe();
  /// Closes the pipe. The handlers stay: from here on they only note.
  ~SignalPipe() override;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  /// Read end of the self-pipe, for poll.
  int Fd() const override { return read_fd_; }
  /// Empties the pipe; true when a signal had arrived since the last drain.
  bool Drain() override;
  /// The call is to end now: SIGTERM, SIGINT, SIGQUIT or a SIGHUP sent by a
  /// process arrived, or EndCall() was called. The flags are set by the
  /// handler itself, so they hold before any drain, and for the run.
  bool Term() const;
  /// The main flow judged a kernel hang-up to be the caller's: Term() from now on.
  void EndCall();
  /// Any SIGHUP arrived during this instance's life.
  bool Hup() const;
  /// How many SIGHUP came from the kernel (a controlling terminal hung up).
  unsigned long KernelHups() const;
  /// How many signals have arrived: a waiter that compares it with the count
  /// it saw last cannot miss a wake-up that someone else drained.
  unsigned long Arrivals() const override;
  /// A SIGTSTP or SIGCONT arrived since the last call; each clears its note.
  bool TakeStop() override;
  bool TakeContinue() override;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace gatewright
