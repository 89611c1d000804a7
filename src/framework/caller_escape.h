// The caller's escape sequences: an ESC from the caller is never an answer,
// and neither is the rest of its sequence (ESC "[" parameters and a final
// byte, or ESC "O" and one byte), so an arrow key or a late cursor-position
// report never lands in a line. The state lives in the Door between passes.
#pragma once

#include <cstdint>

namespace gatewright {

enum CallerEscState : int16_t {
  kEscNone = 0,
  kEscStarted = 1,  // ESC seen
  kEscCsi = 2,      // ESC "[" seen: parameters up to a final byte
  kEscSs3 = 3,      // ESC "O" seen: one more byte
};

/// Feeds one caller byte. True when the byte belongs to an escape sequence and
/// is to be dropped; false when it is to be handled as typed.
bool SwallowCallerByte(int16_t& state, uint8_t byte);

}  // namespace gatewright
