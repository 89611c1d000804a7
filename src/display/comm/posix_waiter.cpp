#include "display/comm/posix_waiter.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tallimar {

PosixWaiter::PosixWaiter(Clock& clock, PosixSerialKit& kit, LocalTerminal& terminal,
                         SignalPipe& signals, std::function<int()> console_fd)
    : clock_(clock),
      kit_(kit),
      terminal_(terminal),
      signals_(signals),
      console_fd_(std::move(console_fd)),
      arrivals_seen_(signals.Arrivals()) {}

void PosixWaiter::WaitUntil(int64_t deadline_ms, bool wake_on_input) {
  kit_.Flush();
  terminal_.Render();
  // A signal whose byte someone else drained (the kit's send loop) still counts.
  if (signals_.Arrivals() != arrivals_seen_) {
    arrivals_seen_ = signals_.Arrivals();
    signals_.Drain();
    last_wake_ = Wake::kSignal;
    return;
  }
  if (wake_on_input && kit_.InputBuffered()) {
    last_wake_ = Wake::kInput;
    return;
  }

  pollfd fds[3 + kMaxExtra];
  int n = 0;
  int sig = n++;
  fds[sig] = {signals_.Fd(), POLLIN, 0};
  int conn = -1, console = -1;
  if (int fd = kit_.PollFd(); fd >= 0) {
    conn = n++;
    // Events 0 still reports POLLHUP and POLLERR: a hang-up always wakes.
    fds[conn] = {fd, short(wake_on_input ? POLLIN : 0), 0};
  }
  if (int fd = console_fd_ ? console_fd_() : -1; fd >= 0 && wake_on_input) {
    console = n++;
    fds[console] = {fd, POLLIN, 0};
  }
  const int extra = n;
  if (extra_fill_) n += std::min(extra_fill_(fds + extra), kMaxExtra);

  int r = 0;
  for (;;) {
    if (kit_.SamplesCarrier() && kit_.ComCarrierLost()) {
      last_wake_ = Wake::kHangUp;
      return;
    }
    int64_t left = deadline_ms - clock_.MonotonicMs();
    int timeout = left <= 0 ? 0 : int(left > INT_MAX ? INT_MAX : left);
    bool sampling = kit_.SamplesCarrier() && timeout > sample_ms_;
    if (sampling) timeout = sample_ms_;
    r = poll(fds, nfds_t(n), timeout);
    if (r != 0 || !sampling) break;
  }
  last_wake_ = Wake::kDeadline;
  if (r == 0) return;
  if (conn >= 0 && (fds[conn].revents & POLLIN)) last_wake_ = Wake::kInput;
  if (console >= 0 && fds[console].revents) last_wake_ = Wake::kConsole;
  for (int i = extra; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    last_wake_ = Wake::kConsole;
    if (extra_serve_) extra_serve_(fds + extra, n - extra);
    break;
  }
  if (conn >= 0 && (fds[conn].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // Recorded now, so the next wait does not wake for it again; the
    // callback is left to the caller's next step.
    kit_.ComCarrierLost();
    last_wake_ = Wake::kHangUp;
  }
  if (fds[sig].revents) {
    signals_.Drain();
    arrivals_seen_ = signals_.Arrivals();
    last_wake_ = Wake::kSignal;
  }
}

}  // namespace tallimar
