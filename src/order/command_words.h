// The words of a command line written into a file by the sysop, split as a
// shell splits plain words, with no shell behind them: blanks separate words,
// 'single quotes' keep everything, "double quotes" keep everything but a
// backslash before " \ $ or `, and a backslash outside quotes keeps the next
// character. What a shell would expand, redirect or chain ($, `, ;, &, |, <,
// >, (, ), *, ?, [, {, }, !, a leading # or ~, a leading NAME=value) is
// refused unless quoted, rather than run as something other than it reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallimar {

struct CommandWords {
  std::vector<std::string> words;
  /// Why the line is refused, "" when it is not.
  std::string fault;
  /// The column (from 1) the fault is at, 0 when it is the whole line's.
  size_t column = 0;
};

/// The words of `line`, or why it cannot be taken as one plain command.
CommandWords SplitCommandWords(std::string_view line);

}  // namespace tallimar
