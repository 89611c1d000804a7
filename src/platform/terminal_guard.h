// A process-wide registry of terminals whose settings must be put back on
// every way out. Owners (the console, the caller's pseudo-terminal) register a
// descriptor with the termios it had before raw mode, and unregister it after
// their own orderly restore. What is still registered is restored at exit
// (atexit) and when the process dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP or SIGSYS, or of any other signal whose default action
// ends it and that no handler of the process takes (SIGUSR1, the real-time
// signals, ...): the handler restores, puts back the signal's previous action
// (normally the default) and raises the signal again, so the process still
// ends as it would have. Everything a handler touches is a fixed array
// of atomically published slots; no allocation, no locks.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace gatewright::terminal_guard {

inline constexpr int kMaxTerminals = 8;
inline constexpr size_t kMaxFarewell = 32;

/// Remembers `saved` for `fd`, and an optional short byte string written to
/// the terminal before its settings go back (the console resets colours and
/// shows the cursor). Registering a descriptor again replaces its entry.
/// Installs the exit and crash handlers on first use. False when the registry
/// is full or the farewell too long.
bool Register(int fd, const termios& saved, std::string_view farewell = {});

/// Forgets `fd` (after the owner restored it itself, or before it closes it).
void Unregister(int fd);

/// Restores every registered terminal at once (TCSANOW) and forgets it.
/// Async-signal-safe.
void RestoreAll() noexcept;

/// Number of terminals registered now, for tests.
int Registered();

/// A fault signal (SIGSEGV, ..., SIGSYS) sent by another process (kill or
/// sigqueue: si_code SI_USER or SI_QUEUE) is no fault of this one: from now
/// on `handler` takes it instead, as it takes SIGTERM. A real fault still
/// restores the terminals and ends the process. Installs the handlers.
void SetSentFaultHandler(void (*handler)(int, siginfo_t*, void*));

}  // namespace gatewright::terminal_guard
