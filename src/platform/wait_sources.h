// What the waiter waits on, as it sees each one: descriptors to poll and the
// few questions it asks between two polls. The caller's line, the console and
// the signal self-pipe implement these; the waiter knows nothing else of them.
#pragma once

namespace gatewright {

/// The caller's line: output buffered in front of it, its descriptors, its carrier.
class WaitLine {
 public:
  virtual ~WaitLine() = default;
  /// Writes what the line takes now, without waiting; true while output is left.
  virtual bool FlushSome() noexcept = 0;
  /// Output waits for the line to take it.
  virtual bool OutputPending() const = 0;
  /// The descriptor output goes to, or -1.
  virtual int OutFd() const = 0;
  /// The descriptor to poll for the caller's bytes and hang-up, or -1.
  virtual int PollFd() const = 0;
  /// Bytes already read and not yet taken (poll cannot see them).
  virtual bool InputBuffered() const = 0;
  /// The carrier's loss is recorded.
  virtual bool LossRecorded() const = 0;
  /// The carrier is a modem line poll cannot see drop: looked at now and then.
  virtual bool SamplesCarrier() const = 0;
  /// What the wait's poll saw on PollFd() (`revents`; `asked_input` when it
  /// polled for POLLIN), and a hang-up poll saw on either descriptor.
  virtual void NoteLineSeen(short revents, bool asked_input) = 0;
  virtual void NoteHangUp(short revents) = 0;
  /// DCD has dropped on a line with modem lines (looked at now).
  virtual bool DcdDropped() = 0;
};

/// The console: drawn before every wait.
class WaitDisplay {
 public:
  virtual ~WaitDisplay() = default;
  /// Draws what changed in the model since the last call.
  virtual void Render() = 0;
};

/// The signal self-pipe: its read end, and what arrived.
class WaitSignals {
 public:
  virtual ~WaitSignals() = default;
  /// Read end of the self-pipe, for poll.
  virtual int Fd() const = 0;
  /// Empties the pipe; true when a signal had arrived since the last drain.
  virtual bool Drain() = 0;
  /// How many signals have arrived (a wake-up someone else drained still counts).
  virtual unsigned long Arrivals() const = 0;
  /// A SIGTSTP or SIGCONT arrived since the last call; each clears its note.
  virtual bool TakeStop() = 0;
  virtual bool TakeContinue() = 0;
};

}  // namespace gatewright
