#include "comm/caller_charset.h"

#include "text/cp437.h"
#include "text/text_util.h"
#include "platform/settings.h"

namespace gatewright {

CharsetSetting ReadCharsetSetting(const Environment& env) {
  const std::string value = UpperAscii(TrimBlanks(env.Get(kCharsetSetting.name).value_or("")));
  if (value == "CP437") return CharsetSetting::kCp437;
  if (value == "UTF-8" || value == "UTF8") return CharsetSetting::kUtf8;
  return CharsetSetting::kAuto;
}

void AppendForUtf8Caller(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    const auto b = uint8_t(c);
    switch (b) {
      case 0x07:  // BEL
      case 0x08:  // BS
      case 0x0A:  // LF
      case 0x0C:  // form feed: the clear screen of a caller without ANSI
      case 0x0D:  // CR
      case 0x1B:  // ESC
        out += c;
        break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          out += c;
        } else {
          out += Cp437ToUtf8(b);
        }
    }
  }
}

void CharsetKit::SetCallerCharset(CallerCharset charset) {
  charset_ = charset;
  decoder_.Reset();
}

int CharsetKit::ComReadChar() {
  if (charset_ != CallerCharset::kUtf8) return line_.ComReadChar();
  // At most one sequence's bytes in a pass, as the line gives one byte a pass
  // otherwise; what is left waits for the next.
  for (int i = 0; i < 4 && line_.ComCharReady(); ++i) {
    if (std::optional<uint8_t> key = decoder_.Feed(uint8_t(line_.ComReadChar()))) return *key;
    if (!decoder_.Partial()) return 0;
  }
  return 0;
}

void CharsetKit::ComSend(std::string_view bytes) {
  if (charset_ != CallerCharset::kUtf8) {
    line_.ComSend(bytes);
    return;
  }
  out_.clear();
  AppendForUtf8Caller(out_, bytes);
  line_.ComSend(out_);
}

}  // namespace gatewright
