#include "platform/posix_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tallimar {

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

void PosixWaiter::Wait(int64_t deadline_ms, bool caller_input, bool console_keys, bool until_sent) {
  kit_.FlushSome();
  terminal_.Render();
  // A signal whose byte someone else drained (the kit's send loop) still counts.
  if (signals_.Arrivals() != arrivals_seen_) {
    arrivals_seen_ = signals_.Arrivals();
    signals_.Drain();
    last_wake_ = Wake::kSignal;
    if (kit_.LossRecorded()) loss_told_ = true;  // a signal that ended the call
    AfterSignal();
    return;
  }
  if (kit_.LossRecorded() && !loss_told_) {
    // A loss found since the last wait (a write the line refused, the end of
    // input a read met, a socket's peer gone) ends this wait at once, even
    // while the connection still reads: the caller's step looks at the
    // carrier next. Told once, so a wait after that waits.
    loss_told_ = true;
    last_wake_ = Wake::kHangUp;
    return;
  }
  if (caller_input && kit_.InputBuffered()) {
    last_wake_ = Wake::kInput;
    return;
  }
  if (until_sent && !kit_.OutputPending()) {
    last_wake_ = Wake::kSent;
    return;
  }

  for (;;) {
    if (kit_.SamplesCarrier() && kit_.DcdDropped()) {
      loss_told_ = true;
      last_wake_ = Wake::kHangUp;
      return;
    }
    pollfd fds[4 + kMaxExtra];
    int n = 0;
    int sig = n++;
    fds[sig] = {signals_.Fd(), POLLIN, 0};
    int conn = -1, out = -1, console = -1;
    if (int fd = kit_.PollFd(); fd >= 0) {
      conn = n++;
      // Events 0 still reports POLLHUP and POLLERR, and POLLRDHUP a socket
      // whose peer closed (no POLLHUP while the door's side still sends): a
      // hang-up always wakes.
      fds[conn] = {fd, short((caller_input ? POLLIN : 0) | POLLRDHUP), 0};
    }
    if (kit_.OutputPending()) {
      // The line took only part of the output: the rest goes as it takes more.
      out = n++;
      fds[out] = {kit_.OutFd(), POLLOUT, 0};
    }
    if (int fd = console_fd_ ? console_fd_() : -1; fd >= 0 && console_keys) {
      console = n++;
      fds[console] = {fd, POLLIN, 0};
    }
    const int extra = n;
    if (extra_fill_) n += std::min(extra_fill_(fds + extra), kMaxExtra);

    int64_t left = deadline_ms - clock_.MonotonicMs();
    int timeout = left <= 0 ? 0 : int(left > INT_MAX ? INT_MAX : left);
    bool sampling = kit_.SamplesCarrier() && timeout > sample_ms_;
    if (sampling) timeout = sample_ms_;
    int r = poll(fds, nfds_t(n), timeout);
    if (r < 0) {
      if (errno == EINTR) continue;  // the self-pipe holds the signal
      last_wake_ = Wake::kDeadline;
      return;
    }
    // What poll saw on the line serves the kit's steps that follow (the key
    // read, the carrier watch) in place of polls of their own.
    if (r >= 0 && conn >= 0) kit_.NoteLineSeen(fds[conn].revents, caller_input);
    if (r == 0) {
      if (sampling) continue;
      last_wake_ = Wake::kDeadline;
      return;
    }
    bool woke = false;
    last_wake_ = Wake::kDeadline;
    if (conn >= 0 && (fds[conn].revents & POLLIN)) last_wake_ = Wake::kInput, woke = true;
    if (console >= 0 && fds[console].revents) last_wake_ = Wake::kConsole, woke = true;
    for (int i = extra; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      last_wake_ = Wake::kConsole, woke = true;
      if (extra_serve_) extra_serve_(fds + extra, n - extra);
      break;
    }
    if ((conn >= 0 && (fds[conn].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))) ||
        (out >= 0 && (fds[out].revents & (POLLHUP | POLLERR | POLLNVAL)))) {
      // Recorded now (the line's side by NoteLineSeen above), so the next
      // wait does not wake for it again; the callback is left to the
      // caller's next step.
      if (out >= 0 && (fds[out].revents & (POLLHUP | POLLERR | POLLNVAL))) kit_.NoteHangUp(POLLERR);
      if (kit_.LossRecorded()) loss_told_ = true;
      last_wake_ = Wake::kHangUp;
      woke = true;
    }
    if (fds[sig].revents) {
      signals_.Drain();
      arrivals_seen_ = signals_.Arrivals();
      last_wake_ = Wake::kSignal;
      woke = true;
      if (kit_.LossRecorded()) loss_told_ = true;
      AfterSignal();
    }
    if (woke) return;
    if (out >= 0 && (fds[out].revents & POLLOUT)) {
      kit_.FlushSome();
      if (until_sent && !kit_.OutputPending()) {
        last_wake_ = Wake::kSent;
        return;
      }
      if (kit_.LossRecorded()) {
        loss_told_ = true;
        last_wake_ = Wake::kHangUp;
        return;
      }
    }
    if (clock_.MonotonicMs() >= deadline_ms) return;
  }
}

}  // namespace tallimar
