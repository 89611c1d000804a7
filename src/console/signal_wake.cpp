#include "console/signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace gatewright {

namespace {

std::atomic<int> g_write_fd{-1};
std::atomic<unsigned> g_seen{0};  // bit per signal number below 32

void OnSignal(int signo) {
  const int saved = errno;
  if (signo > 0 && signo < 32) g_seen.fetch_or(1u << signo);
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const char b = char(signo);
    (void)!write(fd, &b, 1);
  }
  errno = saved;
}

}  // namespace

SignalWake::SignalWake(std::initializer_list<int> signals) {
  int p[2];
  if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = p[0];
  g_write_fd.store(p[1]);
  g_seen.store(0);
  for (int s : signals) {
    struct sigaction sa {
    }, old{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(s, &sa, &old) == 0) old_.emplace_back(s, old);
  }
}

SignalWake::~SignalWake() {
  for (auto& [s, old] : old_) sigaction(s, &old, nullptr);
  const int w = g_write_fd.exchange(-1);
  if (w >= 0) close(w);
  if (read_fd_ >= 0) close(read_fd_);
}

bool SignalWake::Take(int signo) {
  char buf[64];
  if (read_fd_ >= 0) {
    while (read(read_fd_, buf, sizeof buf) > 0) {
    }
  }
  if (signo <= 0 || signo >= 32) return false;
  const unsigned bit = 1u << signo;
  return (g_seen.fetch_and(~bit) & bit) != 0;
}

}  // namespace gatewright
