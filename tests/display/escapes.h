// Named escape sequences, so the expected bytes of the display tests read as
// what the caller's terminal is told.
#pragma once

#include <string>
#include <string_view>

namespace gatewright::esc {

inline std::string Sgr(std::string_view params) { return "\x1b[" + std::string(params) + "m"; }
inline std::string Pos(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
}

inline const std::string kReset = Sgr("0");
inline const std::string kClear = "\x1b[2J";
inline const std::string kEraseLine = "\x1b[0K";

// Colour pairs on black, as the door's colour sequences spell them.
inline const std::string kBlack = Sgr("0;30;40");
inline const std::string kCyan = Sgr("0;36;40");
inline const std::string kBrown = Sgr("0;33;40");
inline const std::string kBrownBlink = Sgr("5;33;40");
inline const std::string kLightGrey = Sgr("0;37;40");
inline const std::string kLightGreyBlink = Sgr("5;37;40");
inline const std::string kLightCyan = Sgr("1;36;40");
inline const std::string kLightGreen = Sgr("1;32;40");
inline const std::string kGreenBlinkHalf = Sgr("5;32;40");  // second copy of a bright blink
inline const std::string kYellow = Sgr("1;33;40");
inline const std::string kYellowBlinkHalf = Sgr("5;33;40");
inline const std::string kWhite = Sgr("1;37;40");
inline const std::string kWhiteBlinkHalf = Sgr("5;37;40");

}  // namespace gatewright::esc
