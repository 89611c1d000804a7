#include "platform/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gatewright::terminal_guard {

namespace {

// A slot goes kFree -> kFilling -> kActive on the main flow; a handler only
// reads kActive slots and claims them with kActive -> kRestoring, so a
// terminal is put back once even if a crash hits during the exit handler.
enum SlotState : int { kFree, kFilling, kActive, kRestoring };

struct Slot {
  std::atomic<int> state{kFree};
  int fd = -1;
  termios saved{};
  char farewell[kMaxFarewell] = {};
  size_t farewell_len = 0;
};

Slot g_slots[kMaxTerminals];
std::atomic<bool> g_installed{false};

// The faults: the guard always takes them, and hands each on to the action
// it found (a sanitizer's report, normally the default).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// The other signals whose default action ends the process (the real-time
// ones are added when installing): the guard takes those still at their
// default, so one that no owner handles ends the process with its terminals
// given back; an owner's own handler (the door's signal pipe) stays.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                                  SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU,   SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR};
struct sigaction g_previous[_NSIG];

bool IsCrashSignal(int sig) {
  for (int s : kCrashSignals) {
    if (s == sig) return true;
  }
  return false;
}

void RestoreSlot(Slot& slot) noexcept {
  int expected = kActive;
  if (!slot.state.compare_exchange_strong(expected, kRestoring)) return;
  const int saved_errno = errno;
  size_t done = 0;
  while (done < slot.farewell_len) {
    ssize_t n = write(slot.fd, slot.farewell + done, slot.farewell_len - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // a gone or blocked terminal: settings still go back below
    }
  }
  tcsetattr(slot.fd, TCSANOW, &slot.saved);
  errno = saved_errno;
  slot.state.store(kFree);
}

std::atomic<void (*)(int, siginfo_t*, void*)> g_sent_fault{nullptr};

void OnCrash(int sig, siginfo_t* info, void* context) {
  // kill -SEGV from another process: the call ends as on SIGTERM, orderly.
  if (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE) &&
      IsCrashSignal(sig)) {
    if (auto* handler = g_sent_fault.load()) {
      handler(sig, info, context);
      return;
    }
  }
  RestoreAll();
  if (sig > 0 && sig < _NSIG) sigaction(sig, &g_previous[sig], nullptr);
  // Our action was installed with SA_NODEFER, so the signal is not blocked
  // here and the raise takes effect at once with the previous action.
  raise(sig);
}

void OnExit() {
  RestoreAll();
}

void InstallOnce() {
  bool expected = false;
  if (!g_installed.compare_exchange_strong(expected, true)) return;
  std::atexit(OnExit);
  struct sigaction sa {};
  sa.sa_sigaction = OnCrash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (int sig : kCrashSignals) sigaction(sig, &sa, &g_previous[sig]);
  auto take_if_default = [&](int sig) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
        (now.sa_flags & SA_SIGINFO) != 0) {
      return;
    }
    sigaction(sig, &sa, &g_previous[sig]);
  };
  for (int sig : kEndingSignals) take_if_default(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take_if_default(sig);
}

}  // namespace

bool Register(int fd, const termios& saved, std::string_view farewell) {
  if (fd < 0 || farewell.size() > kMaxFarewell) return false;
  InstallOnce();
  Unregister(fd);
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    slot.fd = fd;
    slot.saved = saved;
    if (!farewell.empty()) std::memcpy(slot.farewell, farewell.data(), farewell.size());
    slot.farewell_len = farewell.size();
    slot.state.store(kActive);
    return true;
  }
  return false;
}

void Unregister(int fd) {
  for (Slot& slot : g_slots) {
    int expected = kActive;
    if (slot.fd == fd && slot.state.compare_exchange_strong(expected, kFilling)) {
      slot.fd = -1;
      slot.state.store(kFree);
    }
  }
}

void RestoreAll() noexcept {
  for (Slot& slot : g_slots) RestoreSlot(slot);
}

void SetSentFaultHandler(void (*handler)(int, siginfo_t*, void*)) {
  g_sent_fault.store(handler);
  InstallOnce();
}

int Registered() {
  int n = 0;
  for (const Slot& slot : g_slots) n += slot.state.load() == kActive;
  return n;
}

}  // namespace gatewright::terminal_guard
