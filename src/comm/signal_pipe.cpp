#include "comm/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/terminal_guard.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

// Every signal whose default action would end the door is caught, so none
// can leave the terminals raw, the drop file unwritten or the socket behind;
// the real-time ones (SIGRTMIN to SIGRTMAX) are added when installing. The
// faults (SIGSEGV, SIGTRAP, SIGSYS, ...) are the terminal guard's, which
// hands one sent by another process back here.
constexpr int kCaught[] = {SIGHUP,  SIGTERM, SIGINT,    SIGQUIT, SIGTSTP, SIGCONT,
                           SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR};

template <typename Each>
void ForEachCaught(Each each) {
  for (int sig : kCaught) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

// The handler blocks every caught signal while it runs, so these counters
// are never written by two handlers at once.
volatile sig_atomic_t g_write_fd = -1;
volatile sig_atomic_t g_hup = 0;
volatile sig_atomic_t g_end = 0;
volatile sig_atomic_t g_kernel_hups = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_cont = 0;
volatile sig_atomic_t g_arrivals = 0;
volatile sig_atomic_t g_own_pid = 0;
bool g_installed = false;

bool SentByAProcess(const siginfo_t* info) {
  if (info == nullptr) return true;
  return info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL;
}

extern "C" void OnSignal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  switch (sig) {
    case SIGHUP:
      g_hup = 1;
      if (SentByAProcess(info)) {
        g_end = 1;
      } else {
        g_kernel_hups = g_kernel_hups + 1;
      }
      break;
    case SIGTSTP:
      g_stop = 1;
      break;
    case SIGCONT:
      g_cont = 1;
      break;
    case SIGPIPE:
    case SIGXFSZ:
      // The kernel raises these at the door itself for a write to a vanished
      // peer or past the file-size limit, and that write already fails with
      // EPIPE or EFBIG for the door to judge. Sent by someone else, they end
      // the call like SIGTERM.
      if (SentByAProcess(info) && (info == nullptr || info->si_pid != g_own_pid)) g_end = 1;
      break;
    default:  // SIGTERM, SIGINT, SIGQUIT, real-time ones and the rest that would end the door
      g_end = 1;
      break;
  }
  g_arrivals = g_arrivals + 1;
  unsigned char b = static_cast<unsigned char>(sig);
  // A full pipe already holds a wake-up; the flags above carry the rest.
  if (g_write_fd >= 0) {
    [[maybe_unused]] ssize_t n = write(g_write_fd, &b, 1);
  }
  errno = saved;
}

void InstallHandlers() {
  struct sigaction sa {};
  sa.sa_sigaction = OnSignal;
  sigemptyset(&sa.sa_mask);
  ForEachCaught([&](int sig) { sigaddset(&sa.sa_mask, sig); });
  sa.sa_flags = SA_SIGINFO;
  ForEachCaught([&](int sig) { sigaction(sig, &sa, nullptr); });
  // SIGSEGV and the other faults sent with kill end the call like SIGTERM.
  terminal_guard::SetSentFaultHandler(OnSignal);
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
  g_end = 0;
  g_kernel_hups = 0;
  g_stop = 0;
  g_cont = 0;
  g_arrivals = 0;
  g_write_fd = write_fd_;
  g_own_pid = static_cast<sig_atomic_t>(getpid());
  // Once for the process: putting the defaults back at the end would let a
  // late SIGHUP (a BBS sends a burst) kill the door during its write-back.
  if (!g_installed) InstallHandlers();
  g_installed = true;
}

SignalPipe::~SignalPipe() {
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

bool SignalPipe::Term() const { return g_end != 0; }
void SignalPipe::EndCall() { g_end = 1; }
bool SignalPipe::Hup() const { return g_hup != 0; }
unsigned long SignalPipe::KernelHups() const { return static_cast<unsigned long>(g_kernel_hups); }
unsigned long SignalPipe::Arrivals() const { return static_cast<unsigned long>(g_arrivals); }

bool SignalPipe::TakeStop() {
  if (g_stop == 0) return false;
  g_stop = 0;
  return true;
}

bool SignalPipe::TakeContinue() {
  if (g_cont == 0) return false;
  g_cont = 0;
  return true;
}

}  // namespace gatewright
