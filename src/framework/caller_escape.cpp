#include "framework/caller_escape.h"

namespace gatewright {

bool SwallowCallerByte(int16_t& state, uint8_t byte) {
  switch (state) {
    case kEscStarted:
      if (byte == '[') {
        state = kEscCsi;
        return true;
      }
      if (byte == 'O') {
        state = kEscSs3;
        return true;
      }
      state = kEscNone;
      if (byte == 0x1b) {
        state = kEscStarted;
        return true;
      }
      return false;  // a lone ESC, then an ordinary key
    case kEscCsi:
      if (byte >= 0x20 && byte <= 0x3f) return true;  // parameters and intermediates
      state = kEscNone;
      if (byte >= 0x40 && byte <= 0x7e) return true;  // the final byte
      if (byte == 0x1b) {
        state = kEscStarted;
        return true;
      }
      return false;  // a broken sequence: the control byte acts as typed
    case kEscSs3:
      state = kEscNone;
      if (byte >= 0x20 && byte <= 0x7e) return true;
      if (byte == 0x1b) {
        state = kEscStarted;
        return true;
      }
      return false;
    default:
      if (byte == 0x1b) {
        state = kEscStarted;
        return true;
      }
      return false;
  }
}

}  // namespace gatewright
