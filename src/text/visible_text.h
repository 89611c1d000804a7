// Text from outside (a drop file, a configuration, a peer's answer) on its
// way to a terminal: every byte a terminal would act on instead of showing
// (C0 controls, DEL, C1 controls, ESC) is written as a visible escape such as
// "\x1b", so a caller's name cannot retitle, clear or reprogram the sysop's
// terminal. Other bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tallimar {

/// `text` with its control bytes shown as "\xNN"; LF, and CR just before LF,
/// stay where they end a line.
std::string VisibleText(std::string_view text);
/// The same appended to `out`, which grows at most to `VisibleTextBound`:
/// reserved that far first, it never moves (a secret leaves no copy behind).
void AppendVisibleText(std::string_view text, std::string& out);
/// The longest that `text` can become.
inline size_t VisibleTextBound(std::string_view text) {
  return text.size() * 4;
}

}  // namespace tallimar
