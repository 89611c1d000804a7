#include "text/visible_text.h"

namespace tallimar {
namespace {

bool ActsOnATerminal(unsigned char c) {
  // 0x80 to 0x9F also covers a C1 control sent as UTF-8: its second byte.
  return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
}

}  // namespace

void AppendVisibleText(std::string_view text, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    const bool line_end = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if (line_end || !ActsOnATerminal(c)) {
      out += text[i];
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendVisibleText(text, out);
  return out;
}

}  // namespace tallimar
