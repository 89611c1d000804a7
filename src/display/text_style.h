// DisplayText with its flags named: the sixteen colours of the PC palette
// and a style a door writes as {.fg = colour::kYellow, .newLine = true}.
#pragma once

#include <string>

#include "display/DISPLAY.h"
#include "door.h"

namespace gatewright {

/// The sixteen colours of the PC palette, the numbers every colour
/// argument takes (0 to 7 dark, 8 to 15 bright).
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace colour

/// How a text is shown: DisplayText's arguments after the text, by name, in
/// the same order.
struct TextStyle {
  int fg = colour::kLightGrey;
  int bg = colour::kBlack;
  /// The whole text blinks (on ANSI terminals that show blinking).
  bool blink = false;
  /// A bell to the caller after the text.
  bool bell = false;
  /// Row 1 to 23 and column 1 to 80; 0 keeps the tracked position.
  int row = 0;
  int col = 0;
  /// A line end after the text.
  bool newLine = false;
  /// The text centred on its row (ignoring `col`) when it fits in 80 columns.
  bool center = false;
  /// The text shown upper-cased (1) or lower-cased (-1); 0 as it is.
  int caseMode = 0;
  /// The colour-code characters (@ ^ | { } ~ `) mark pairs shown in their
  /// colours; without it they are shown as themselves.
  bool codes = false;
};

/// Shows `text` in `style` on both screens.
inline void DisplayText(Door& d, const std::string& text, const TextStyle& style) {
  DisplayText(d, text, style.fg, style.bg, style.blink ? 1 : 0, style.bell ? 1 : 0, style.row,
              style.col, style.newLine ? 1 : 0, style.center ? 1 : 0, style.caseMode,
              style.codes ? 1 : 0);
}

}  // namespace gatewright
