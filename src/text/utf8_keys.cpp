#include "text/utf8_keys.h"

#include "text/cp437.h"

namespace gatewright {

std::optional<uint8_t> Utf8KeyDecoder::Feed(uint8_t byte) {
  if (need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      cp_ = cp_ << 6 | (byte & 0x3F);
      if (--need_ > 0) return std::nullopt;
      // Overlong forms and surrogates are no characters; nor is anything the
      // PC character set cannot show.
      if (cp_ < min_ || (cp_ >= 0xD800 && cp_ <= 0xDFFF) || cp_ > 0x10FFFF) return std::nullopt;
      return Cp437HighByteOf(cp_);
    }
    need_ = 0;  // a broken sequence goes; this byte starts afresh
  }
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    cp_ = byte & 0x1F;
    min_ = 0x80;
    need_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    cp_ = byte & 0x0F;
    min_ = 0x800;
    need_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    cp_ = byte & 0x07;
    min_ = 0x10000;
    need_ = 3;
  }
  // A stray continuation byte or a byte no UTF-8 text holds is dropped.
  return std::nullopt;
}

}  // namespace gatewright
