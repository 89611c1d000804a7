// Splitting DOS text files into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gatewright {

/// Lines of a text file: CR LF, LF and a lone CR each end a line, CR CR LF is
/// one line end, and a trailing Ctrl-Z is ignored. A last line without a line
/// end counts; an empty file has no lines.
std::vector<std::string> SplitTextLines(std::string_view data);

/// Joins lines, each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace gatewright
