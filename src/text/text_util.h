// Small text helpers shared by every subsystem: blanks, case, words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gatewright {

/// Removes leading and trailing blanks.
std::string TrimBlanks(std::string_view text);
/// Upper-cases the ASCII letters; other bytes stay.
std::string UpperAscii(std::string_view text);
/// The blank-separated words of a text.
std::vector<std::string> SplitBlanks(std::string_view text);
/// True when `text` ends in `tail`, compared as given.
bool EndsWith(std::string_view text, std::string_view tail);

}  // namespace gatewright
