// The door's own 8 x 8 letters for the large-letter banner.
#pragma once

#include <array>
#include <cstdint>

namespace gatewright {

/// The 8 pixel rows of a character, top row first, the highest bit leftmost.
/// Printable ASCII (32..126) has glyphs; every other byte is blank.
const std::array<uint8_t, 8>& BigGlyph(uint8_t c);

}  // namespace gatewright
