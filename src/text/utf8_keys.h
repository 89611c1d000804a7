// Typed UTF-8 as CP437 keys: a UTF-8 terminal sends each letter as a
// sequence of bytes, and the door's input takes one CP437 byte a key. The
// caller's line and the sysop's keyboard both decode through this one rule.
#pragma once

#include <cstdint>
#include <optional>

namespace gatewright {

/// UTF-8 keys, byte by byte: an ASCII byte is itself; a whole,
/// well-formed sequence is its CP437 byte where the table has one; anything
/// else (no such glyph, overlong, broken) is dropped whole.
class Utf8KeyDecoder {
 public:
  /// The key that `byte` completes, or nothing (a sequence goes on, or was dropped).
  std::optional<uint8_t> Feed(uint8_t byte);
  void Reset() { need_ = 0; }
  /// A sequence is begun and not yet whole.
  bool Partial() const { return need_ > 0; }

 private:
  char32_t cp_ = 0;
  char32_t min_ = 0;  // the smallest code point this length may carry
  int need_ = 0;      // continuation bytes still to come
};

}  // namespace gatewright
