#include "platform/posix_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace gatewright {

PosixWaiter::PosixWaiter(Clock& clock, WaitLine& kit, WaitDisplay& terminal, WaitSignals& signals,
                         std::function<int()> console_fd)
    : clock_(clock),
      kit_(kit),
      terminal_(terminal),
      signals_(signals),
      console_fd_(std::move(console_fd)),
      arrivals_seen_(signals.Arrivals()) {}

void PosixWaiter::AfterSignal() {
  if (signals_.TakeStop() && stop_) stop_();
  if (signals_.TakeContinue() && resume_) resume_();
}

void PosixWaiter::WaitUntil(int64_t deadline_ms, bool wake_on_input) {
  Wait(deadline_ms, wake_on_input, wake_on_input, false);
}

void PosixWaiter::WaitForLine(int64_t deadline_ms) { Wait(deadline_ms, false, true, true); }

namespace {

// A hang-up on the line (any side of it) and one on the output descriptor.
constexpr short kLineGone = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
constexpr short kOutputGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

struct PosixWaiter::PollSet {
  pollfd fds[4 + kMaxExtra];
  int n = 0;
  int sig = -1, conn = -1, out = -1, console = -1;
  int extra = 0;  // the first of the extra descriptors, which run to n
};

void PosixWaiter::Wait(int64_t deadline_ms, bool caller_input, bool console_keys, bool until_sent) {
  kit_.FlushSome();
  terminal_.Render();
  if (WokeBeforePoll(caller_input, until_sent)) return;
  while (PollOnce(deadline_ms, caller_input, console_keys, until_sent) == Poll::kAgain) {
  }
}

PosixWaiter::Poll PosixWaiter::PollOnce(int64_t deadline_ms, bool caller_input, bool console_keys,
                                        bool until_sent) {
  if (kit_.SamplesCarrier() && kit_.DcdDropped()) {
    loss_told_ = true;
    last_wake_ = Wake::kHangUp;
    return Poll::kDone;
  }
  PollSet set;
  FillPollSet(set, caller_input, console_keys);

  int64_t left = deadline_ms - clock_.MonotonicMs();
  int timeout = left <= 0 ? 0 : int(left > INT_MAX ? INT_MAX : left);
  bool sampling = kit_.SamplesCarrier() && timeout > sample_ms_;
  if (sampling) timeout = sample_ms_;
  int r = poll(set.fds, nfds_t(set.n), timeout);
  if (r < 0) {
    if (errno == EINTR) return Poll::kAgain;  // the self-pipe holds the signal
    last_wake_ = Wake::kDeadline;
    return Poll::kDone;
  }
  // What poll saw on the line serves the kit's steps that follow (the key
  // read, the carrier watch) in place of polls of their own.
  if (set.conn >= 0) kit_.NoteLineSeen(set.fds[set.conn].revents, caller_input);
  if (r == 0) {
    if (sampling) return Poll::kAgain;
    last_wake_ = Wake::kDeadline;
    return Poll::kDone;
  }
  if (MeaningOfWake(set) || AfterLineTookOutput(set, until_sent)) return Poll::kDone;
  return clock_.MonotonicMs() >= deadline_ms ? Poll::kDone : Poll::kAgain;
}

bool PosixWaiter::WokeBeforePoll(bool caller_input, bool until_sent) {
  // A signal whose byte someone else drained (the kit's send loop) still counts.
  if (signals_.Arrivals() != arrivals_seen_) {
    arrivals_seen_ = signals_.Arrivals();
    signals_.Drain();
    last_wake_ = Wake::kSignal;
    if (kit_.LossRecorded()) loss_told_ = true;  // a signal that ended the call
    AfterSignal();
    return true;
  }
  if (kit_.LossRecorded() && !loss_told_) {
    // A loss found since the last wait (a write the line refused, the end of
    // input a read met, a socket's peer gone) ends this wait at once, even
    // while the connection still reads: the caller's step looks at the
    // carrier next. Told once, so a wait after that waits.
    loss_told_ = true;
    last_wake_ = Wake::kHangUp;
    return true;
  }
  if (caller_input && kit_.InputBuffered()) {
    last_wake_ = Wake::kInput;
    return true;
  }
  if (until_sent && !kit_.OutputPending()) {
    last_wake_ = Wake::kSent;
    return true;
  }
  return false;
}

void PosixWaiter::FillPollSet(PollSet& set, bool caller_input, bool console_keys) {
  pollfd* fds = set.fds;
  int& n = set.n;
  set.sig = n++;
  fds[set.sig] = {signals_.Fd(), POLLIN, 0};
  if (int fd = kit_.PollFd(); fd >= 0) {
    set.conn = n++;
    // Events 0 still reports POLLHUP and POLLERR, and POLLRDHUP a socket
    // whose peer closed (no POLLHUP while the door's side still sends): a
    // hang-up always wakes.
    fds[set.conn] = {fd, short((caller_input ? POLLIN : 0) | POLLRDHUP), 0};
  }
  if (kit_.OutputPending()) {
    // The line took only part of the output: the rest goes as it takes more.
    set.out = n++;
    fds[set.out] = {kit_.OutFd(), POLLOUT, 0};
  }
  if (int fd = console_fd_ ? console_fd_() : -1; fd >= 0 && console_keys) {
    set.console = n++;
    fds[set.console] = {fd, POLLIN, 0};
  }
  set.extra = n;
  if (extra_fill_) n += std::min(extra_fill_(fds + set.extra), kMaxExtra);
}

bool PosixWaiter::MeaningOfWake(const PollSet& set) {
  const pollfd* fds = set.fds;
  bool woke = false;
  last_wake_ = Wake::kDeadline;
  if (set.conn >= 0 && (fds[set.conn].revents & POLLIN)) last_wake_ = Wake::kInput, woke = true;
  if (set.console >= 0 && fds[set.console].revents) last_wake_ = Wake::kConsole, woke = true;
  for (int i = set.extra; i < set.n; ++i) {
    if (fds[i].revents == 0) continue;
    last_wake_ = Wake::kConsole, woke = true;
    if (extra_serve_) extra_serve_(fds + set.extra, set.n - set.extra);
    break;
  }
  const bool output_gone = set.out >= 0 && (fds[set.out].revents & kOutputGone);
  if ((set.conn >= 0 && (fds[set.conn].revents & kLineGone)) || output_gone) {
    // Recorded now (the line's side by NoteLineSeen before), so the next
    // wait does not wake for it again; the callback is left to the
    // caller's next step.
    if (output_gone) kit_.NoteHangUp(POLLERR);
    if (kit_.LossRecorded()) loss_told_ = true;
    last_wake_ = Wake::kHangUp;
    woke = true;
  }
  if (fds[set.sig].revents) {
    signals_.Drain();
    arrivals_seen_ = signals_.Arrivals();
    last_wake_ = Wake::kSignal;
    woke = true;
    if (kit_.LossRecorded()) loss_told_ = true;
    AfterSignal();
  }
  return woke;
}

bool PosixWaiter::AfterLineTookOutput(const PollSet& set, bool until_sent) {
  if (set.out < 0 || !(set.fds[set.out].revents & POLLOUT)) return false;
  kit_.FlushSome();
  if (until_sent && !kit_.OutputPending()) {
    last_wake_ = Wake::kSent;
    return true;
  }
  if (kit_.LossRecorded()) {
    loss_told_ = true;
    last_wake_ = Wake::kHangUp;
    return true;
  }
  return false;
}

}  // namespace gatewright
