// Which terminal is the sysop's console. GATEWRIGHT_CONSOLE names a terminal
// device, or "none". When it is not set, the terminal on standard input and
// output is the console in direct mode (no "/FD") and in every local run,
// "/FD" or not, since a local run has no caller there; in a remote "/FD" run
// standard input and output carry the caller and are never the console. A
// candidate that is the caller's connection is refused, so the caller can
// never reach the sysop keys.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "console/console_screen.h"
#include "platform/environment.h"
#include "console/posix_console.h"

namespace gatewright {

/// Whether the console's keys come as UTF-8: the console draws in UTF-8, so
/// they do unless the locale in force (LC_ALL, LC_CTYPE, LANG) names another
/// character set ("en_US.CP437", "de_DE.ISO-8859-1"), whose terminal sends a
/// byte a key.
bool ConsoleKeysUtf8(const Environment& env);

/// The console for this run, never null; it may have no terminal attached.
/// In a remote `fossil_mode` run the candidate is checked against
/// descriptors 0 and 1 here, and standard error counts as the caller's when
/// it is the same device as either. In direct mode main calls
/// RefuseIfSame(connection fd) once the connection is open.
std::unique_ptr<PosixConsole> OpenConsole(ConsoleScreen& screen, Clock& clock,
                                          const Environment& env, bool local_switch,
                                          bool fossil_mode);

}  // namespace gatewright
