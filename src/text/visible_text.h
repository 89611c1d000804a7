// Text from outside (a drop file, a configuration, a ledger, a peer's
// answer) on its way to the sysop's terminal: every byte a terminal would
// act on instead of showing (C0 controls, DEL, ESC, and C1 controls where the
// terminal is not CP437) is written as a visible escape such as "\x1b", so a
// caller's name cannot retitle, clear or reprogram the sysop's terminal. The
// door's texts hold CP437 letters above 0x7F: they are shown in the
// terminal's character set, the one its locale names (UTF-8, CP437, or any
// other, where they stay escapes: that set may not have them).
#pragma once

#include <string>
#include <string_view>

namespace gatewright {

/// The character set a terminal shows.
enum class OutputCharset { kUtf8, kCp437, kOther };

/// The character set of a locale's name as LC_ALL, LC_CTYPE or LANG give it
/// ("de_DE.UTF-8", "C.utf8", "en_US.CP437"; "C", "POSIX" or "" are kOther).
OutputCharset CharsetOfLocaleName(std::string_view name);
/// The locale in force: the first of LC_ALL, LC_CTYPE and LANG that is set
/// and not empty, as the C library takes them.
OutputCharset CharsetOfLocale(std::string_view lc_all, std::string_view lc_ctype,
                              std::string_view lang);

/// A line of the door's text, for a terminal of `charset`: control bytes as
/// "\xNN"; LF, and CR just before LF, stay where they end a line; CP437
/// letters in the terminal's set. For a UTF-8 terminal a whole UTF-8
/// sequence of a printable character stays as it is: the names the system
/// gives (paths, an account's home) are UTF-8 already.
std::string VisibleText(std::string_view text, OutputCharset charset);
/// Text known to be CP437 throughout (a ledger line), appended to `out`, which
/// grows at most to `VisibleTextBound`: reserved that far first, it never
/// moves (a secret leaves no copy behind). Every byte above 0x7F is a CP437
/// letter.
void AppendVisibleCp437(std::string_view text, std::string& out, OutputCharset charset);
/// The longest that `text` can become.
inline size_t VisibleTextBound(std::string_view text) {
  return text.size() * 4;
}

}  // namespace gatewright
