#include "text/text_lines.h"

namespace gatewright {

std::vector<std::string> SplitTextLines(std::string_view data) {
  while (!data.empty() && data.back() == '\x1a') data.remove_suffix(1);
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < data.size()) {
    char c = data[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(data.substr(start, i - start));
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      i += 2;
    } else if (c == '\r' && i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') {
      // CR CR LF: written by editors that add a CR to lines that already end in CR LF.
      i += 3;
    } else {
      ++i;
    }
    start = i;
  }
  if (start < data.size()) lines.emplace_back(data.substr(start));
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace gatewright
