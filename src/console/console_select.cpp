#include "console/console_select.h"
#include "platform/settings.h"

#include <unistd.h>

#include <string>

namespace gatewright {

bool ConsoleKeysUtf8(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string locale = env.Get(name).value_or("");
    if (locale.empty()) continue;
    // "C", "POSIX" and a name without a character set say nothing of the
    // terminal; the console's own output is UTF-8.
    if (locale.find('.') == std::string::npos) return true;
    return CharsetOfLocaleName(locale) == OutputCharset::kUtf8;
  }
  return true;
}

std::unique_ptr<PosixConsole> OpenConsole(ConsoleScreen& screen, Clock& clock,
                                          const Environment& env, bool local_switch,
                                          bool fossil_mode) {
  // A local run has no caller on standard input and output, "/FD" or not:
  // the terminal there is the console, which is the caller in such a run.
  const bool stdio_is_caller = fossil_mode && !local_switch;
  auto console = std::make_unique<PosixConsole>(screen, clock);
  // no-color.org: set and not empty. The caller's colours are the caller's.
  console->SetMonochrome(!env.Get("NO_COLOR").value_or("").empty());
  console->SetKeysUtf8(ConsoleKeysUtf8(env));
  if (stdio_is_caller) console->SetStderrIsCaller(SameDevice(2, 0) || SameDevice(2, 1));

  const std::string named = env.Get(kConsoleSetting.name).value_or("");
  if (!named.empty()) {
    if (named == "none") return console;
    if (!console->Open(named)) {
      console->Notice("GATEWRIGHT_CONSOLE: " + named + " is not a terminal that can be opened");
      return console;
    }
  } else if (!stdio_is_caller && isatty(0) && isatty(1) && SameDevice(0, 1)) {
    console->Adopt(0);
  }
  if (stdio_is_caller && (console->RefuseIfSame(0) || console->RefuseIfSame(1))) {
    console->Notice("GATEWRIGHT_CONSOLE: " + named + " is the caller's connection; no console");
  }
  return console;
}

}  // namespace gatewright
