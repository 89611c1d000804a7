// The colour-code language of the door's texts: seven punctuation characters
// that mark pairs, and the two modifiers that may stand before an opening one
// ("*" the dark variant, "%" blinking).
#pragma once

#include <string>
#include <string_view>

namespace gatewright {

inline constexpr std::string_view kCodeChars = "@^|{}~`";

/// True for one of the seven pair-marking characters.
constexpr bool IsCodeChar(char c) { return kCodeChars.find(c) != std::string_view::npos; }

/// The bright colour of a code character ("*" before it takes 8 off); -1 for others.
constexpr int CodeColour(char c) {
  switch (c) {
    case '@': return 11;
    case '^': return 12;
    case '|': return 13;
    case '{': return 14;
    case '}': return 15;
    case '~': return 9;
    case '`': return 10;
    default: return -1;
  }
}

/// Makes the 10-byte colour sequence that `s` starts with blink, in place:
/// for colours 0..7 its attribute digit becomes "5"; brighter colours get the
/// sequence twice with the second copy's attribute digit "5", so the text is
/// both bright and blinking.
void ApplyBlink(std::string& s, int colour);

}  // namespace gatewright
