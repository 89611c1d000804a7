// Colour numbers of the PC palette to the caller's SGR sequence pieces.
#include <array>

#include "display/DISPLAY.h"
#include "display/colour_codes.h"

namespace gatewright {

namespace {

// ANSI lists red and blue the other way round from the PC palette.
constexpr std::array<const char*, 15> kForeground = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;"};
constexpr std::array<const char*, 8> kBackground = {"40m", "44m", "42m", "46m",
                                                    "41m", "45m", "43m", "47m"};

}  // namespace

void AnsiColor(Door& d, int fg, int bg, std::string& fgPart, std::string& bgPart) {
  if (d.rec.ColorOn == 0) {
    fgPart = kEscStr + "[1;37;";
    bgPart = "40m";
    return;
  }
  fgPart = kEscStr + (fg >= 0 && fg < 15 ? kForeground[fg] : "[1;37;");
  bgPart = bg >= 1 && bg <= 7 ? kBackground[bg] : "40m";
}

void ApplyBlink(std::string& s, int colour) {
  if (s.size() < 10) return;
  if (colour > 7) {
    s.insert(10, s, 0, 10);
    s[12] = '5';
  } else {
    s[2] = '5';
  }
}

}  // namespace gatewright
