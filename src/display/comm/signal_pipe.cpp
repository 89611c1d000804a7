#include "display/comm/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "door_end.h"

namespace tallimar {
namespace {

volatile sig_atomic_t g_write_fd = -1;
volatile sig_atomic_t g_hup = 0;
volatile sig_atomic_t g_term = 0;
volatile sig_atomic_t g_arrivals = 0;  // the two handlers block each other

extern "C" void OnSignal(int sig) {
  int saved = errno;
  if (sig == SIGHUP) g_hup = 1;
  if (sig == SIGTERM) g_term = 1;
  g_arrivals = g_arrivals + 1;
  unsigned char b = static_cast<unsigned char>(sig);
  // A full pipe already holds a wake-up; the flags above carry the rest.
  [[maybe_unused]] ssize_t n = write(g_write_fd, &b, 1);
  errno = saved;
}

void Install(int sig, void (*handler)(int), struct sigaction& old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGTERM);
  sa.sa_flags = 0;
  sigaction(sig, &sa, &old);
}

}  // namespace

SignalPipe::SignalPipe() {
  if (g_write_fd != -1) throw std::logic_error("a second SignalPipe");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw DosError{68, 0, std::string("self-pipe: ") + std::strerror(errno)};
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_hup = 0;
  g_term = 0;
  g_arrivals = 0;
  g_write_fd = write_fd_;
  Install(SIGPIPE, SIG_IGN, old_pipe_);
  Install(SIGXFSZ, SIG_IGN, old_xfsz_);
  Install(SIGHUP, OnSignal, old_hup_);
  Install(SIGTERM, OnSignal, old_term_);
}

SignalPipe::~SignalPipe() {
  sigaction(SIGHUP, &old_hup_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  sigaction(SIGXFSZ, &old_xfsz_, nullptr);
  g_write_fd = -1;
  close(read_fd_);
  close(write_fd_);
}

bool SignalPipe::Drain() {
  bool any = false;
  unsigned char buf[64];
  for (;;) {
    ssize_t n = read(read_fd_, buf, sizeof buf);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return any;
  }
}

bool SignalPipe::Hup() const { return g_hup != 0; }
bool SignalPipe::Term() const { return g_term != 0; }
unsigned long SignalPipe::Arrivals() const { return static_cast<unsigned long>(g_arrivals); }

}  // namespace tallimar
