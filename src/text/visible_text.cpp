/*
 * Turns untrusted bytes into text a terminal shows instead of obeying, and works out that
 * terminal's character set from a locale name. VisibleText and AppendVisibleCp437 share one pass
 * over the bytes; they differ in whether a whole UTF-8 sequence may stand as it is. Bytes above
 * 0x7F that are not kept that way go out by the chosen character set, and control bytes become
 * four-character escapes.
 */
#include "text/visible_text.h"

#include <cstdint>

#include "text/cp437.h"
#include "text/text_util.h"

namespace gatewright {
namespace {

void AppendEscape(unsigned char c, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The length of a well-formed UTF-8 sequence at `at` whose character a
// terminal shows (U+00A0 and above: no C1 control), or 0.
size_t PrintableUtf8At(std::string_view s, size_t at) {
  const auto lead = uint8_t(s[at]);
  size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // The two-byte minimum is 0xA0, not 0x80, to shut out C1 controls: C2 9B decodes to 0x9B,
    // falls below it and is not kept as UTF-8.
    need = 1, cp = lead & 0x1F, min = 0xA0;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The sequence's last byte is at at + need, so a sequence cut off by the end of the text counts
  // as none.
  if (at + need >= s.size()) return 0;
  for (size_t i = 1; i <= need; ++i) {
    const auto b = uint8_t(s[at + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return need + 1;
}

// One byte above 0x7F that is a CP437 letter.
void AppendHigh(unsigned char c, std::string& out, OutputCharset charset) {
  switch (charset) {
    case OutputCharset::kUtf8:
      out += Cp437ToUtf8(c);
      break;
    case OutputCharset::kCp437:
      out += char(c);
      break;
    case OutputCharset::kOther:
      AppendEscape(c, out);
      break;
  }
}

void AppendVisible(std::string_view text, std::string& out, OutputCharset charset,
                   bool keep_utf8) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // A CR counts only with an LF right after it; a lone CR would send the cursor back over the
    // line, so it becomes "\x0d".
    const bool line_end = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    if (c >= 0x80) {
      const size_t n = keep_utf8 ? PrintableUtf8At(text, i) : 0;
      if (n > 0) {
        out.append(text.substr(i, n));
        // The loop's own ++i steps over the last byte of the sequence.
        i += n - 1;
      } else {
        AppendHigh(c, out, charset);
      }
    } else if (line_end || (c >= 0x20 && c != 0x7f)) {
      out += char(c);
    } else {
      AppendEscape(c, out);
    }
  }
}

}  // namespace

OutputCharset CharsetOfLocaleName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return OutputCharset::kOther;
  std::string_view set = name.substr(dot + 1);
  // Drops a modifier: "de_DE.UTF-8@euro" gives "UTF-8", then "UTF8" below. With no '@', find gives
  // npos and substr keeps the whole name.
  set = set.substr(0, set.find('@'));
  std::string upper = UpperAscii(set);
  std::erase(upper, '-');
  std::erase(upper, '_');
  if (upper == "UTF8") return OutputCharset::kUtf8;
  if (upper == "CP437" || upper == "IBM437" || upper == "437") return OutputCharset::kCp437;
  return OutputCharset::kOther;
}

OutputCharset CharsetOfLocale(std::string_view lc_all, std::string_view lc_ctype,
                              std::string_view lang) {
  for (std::string_view name : {lc_all, lc_ctype, lang}) {
    if (!name.empty()) return CharsetOfLocaleName(name);
  }
  return OutputCharset::kOther;
}

std::string VisibleText(std::string_view text, OutputCharset charset) {
  std::string out;
  out.reserve(text.size());
  AppendVisible(text, out, charset, charset == OutputCharset::kUtf8);
  return out;
}

void AppendVisibleCp437(std::string_view text, std::string& out, OutputCharset charset) {
  AppendVisible(text, out, charset, false);
}

}  // namespace gatewright
