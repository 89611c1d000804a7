// The numeric value of a text, as every setting, drop-file line and answer is
// read: leading blanks skipped, an optional sign, digits with an optional
// decimal point and fraction, no digits giving 0, rounded to the nearest
// integer with halves to the even neighbour.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatewright {

/// The value as a double, before rounding ("12.5" gives 12.5, "COM1" gives 0).
double NumericValueRaw(std::string_view text);

/// Rounded value; throws DosError 6 ("Overflow") when it does not fit int16.
int16_t NumericValue16(std::string_view text);
/// Rounded value; throws DosError 6 when it does not fit int32.
int32_t NumericValue32(std::string_view text);
/// Rounded value clamped to int16's range (drop-file lines never overflow).
int16_t ClampedValue16(std::string_view text);
/// Rounded value clamped to int32's range.
int32_t ClampedValue32(std::string_view text);

/// Rounds halves to the even neighbour.
double RoundHalfEven(double v);

}  // namespace gatewright
