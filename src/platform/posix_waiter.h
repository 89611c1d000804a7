// The door's one blocking point on Linux: output to the caller is written as
// far as the line takes it and the console drawn, then poll waits on the
// caller's connection, the console and the signal self-pipe until the
// deadline on the monotonic clock, sending the rest of the output as the line
// takes it meanwhile (a caller who stopped reading holds up nothing). Without
// `wake_on_input` the connection is polled for nothing but its hang-up, so a
// caller typing during a pause does not turn the pause into a busy loop. On a
// serial line the wait also looks at DCD a few times a second.
#pragma once

#include <cstdint>
#include <functional>

#include <poll.h>

#include "platform/clock.h"
#include "platform/wait_sources.h"
#include "platform/waiter.h"

namespace gatewright {

class PosixWaiter : public Waiter {
 public:
  enum class Wake { kDeadline, kInput, kConsole, kSignal, kHangUp, kSent };

  /// `console_fd` gives the console keyboard's descriptor, or -1 while none is attached.
  PosixWaiter(Clock& clock, WaitLine& kit, WaitDisplay& terminal, WaitSignals& signals,
              std::function<int()> console_fd);

  void WaitUntil(int64_t deadline_ms, bool wake_on_input) override;
  void WaitForLine(int64_t deadline_ms) override;

  /// Why the last wait ended (for tests and the debug log).
  Wake LastWake() const { return last_wake_; }
  /// How often a wait on a serial line looks at DCD.
  void SetCarrierSampleMs(int ms) { sample_ms_ = ms; }
  /// What a SIGTSTP does (terminals back, then stop) and a SIGCONT (raw
  /// mode again, the console redrawn whole); run when a wait sees them.
  void SetJobControl(std::function<void()> stop, std::function<void()> resume) {
    stop_ = std::move(stop);
    resume_ = std::move(resume);
  }
  /// More descriptors for every wait (the console socket and the window-size
  /// wake-up): `fill` adds up to kMaxExtra of them, `serve` is given them back
  /// with what poll saw when any became ready; the wait then ends as kConsole.
  static constexpr int kMaxExtra = 4;
  void SetExtraWatch(std::function<int(pollfd*)> fill,
                     std::function<void(const pollfd*, int)> serve) {
    extra_fill_ = std::move(fill);
    extra_serve_ = std::move(serve);
  }

 private:
  struct PollSet;  // the descriptors of one poll and where each one sits

  void Wait(int64_t deadline_ms, bool caller_input, bool console_keys, bool until_sent);
  // What ends a wait before any poll (a signal drained elsewhere, a loss not
  // yet told, input already read, output all sent): true when one did.
  bool WokeBeforePoll(bool caller_input, bool until_sent);
  // One poll and what it means: done when it ends the wait (last_wake_ then
  // says why), again when it polls once more (a signal interrupted poll, a
  // carrier sample came due, the line took output).
  enum class Poll { kDone, kAgain };
  Poll PollOnce(int64_t deadline_ms, bool caller_input, bool console_keys, bool until_sent);
  void FillPollSet(PollSet& set, bool caller_input, bool console_keys);
  // What the descriptors poll marked mean, set as the wake: true when the
  // wait ends.
  bool MeaningOfWake(const PollSet& set);
  // The line took more output: true when that ends the wait.
  bool AfterLineTookOutput(const PollSet& set, bool until_sent);
  void AfterSignal();

  Clock& clock_;
  WaitLine& kit_;
  WaitDisplay& terminal_;
  WaitSignals& signals_;
  std::function<int()> console_fd_;
  std::function<void()> stop_, resume_;
  std::function<int(pollfd*)> extra_fill_;
  std::function<void(const pollfd*, int)> extra_serve_;
  unsigned long arrivals_seen_ = 0;
  bool loss_told_ = false;  // a wait has ended for the recorded loss
  Wake last_wake_ = Wake::kDeadline;
  int sample_ms_ = 250;
};

}  // namespace gatewright
