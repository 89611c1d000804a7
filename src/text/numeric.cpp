#include "text/numeric.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "text/dos_error.h"

namespace gatewright {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The parts of a numeric text: sign, integer digits and fraction digits.
struct NumberText {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

NumberText Scan(std::string_view text) {
  NumberText n;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    n.negative = text[i] == '-';
    ++i;
  }
  size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  n.whole = text.substr(start, i - start);
  if (i < text.size() && text[i] == '.') {
    size_t fstart = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    n.fraction = text.substr(fstart, i - fstart);
  }
  return n;
}

/// The rounded value, saturated far outside every target range. Rounding
/// works on the digits themselves, so "32767.4999999999999999" stays 32767
/// where a double would already read 32767.5.
int64_t RoundedValue(std::string_view text) {
  NumberText n = Scan(text);
  constexpr int64_t kHuge = int64_t{1} << 40;
  int64_t whole = 0;
  for (char c : n.whole) {
    whole = whole * 10 + (c - '0');
    if (whole > kHuge) {
      whole = kHuge;
      break;
    }
  }
  if (!n.fraction.empty() && whole < kHuge) {
    int first = n.fraction[0] - '0';
    bool rest_nonzero = n.fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
    if (first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1))) ++whole;
  }
  return n.negative ? -whole : whole;
}

template <class T>
T Checked(std::string_view text) {
  int64_t v = RoundedValue(text);
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
    // The text itself stays out: it may be what the caller typed, and the
    // detail reaches standard error and the debug log.
    throw DosError{6, 0, "a number does not fit its " + std::to_string(sizeof(T) * 8) + "-bit field"};
  }
  return static_cast<T>(v);
}

template <class T>
T Clamped(std::string_view text) {
  int64_t v = RoundedValue(text);
  if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace

double NumericValueRaw(std::string_view text) {
  NumberText n = Scan(text);
  std::string digits(n.whole.empty() ? "0" : n.whole);
  if (!n.fraction.empty()) {
    digits += '.';
    digits += n.fraction;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Hundreds of digits: too large for a double, or a fraction too small.
    bool large = n.whole.find_first_not_of('0') != std::string_view::npos;
    v = large ? std::numeric_limits<double>::max() : 0.0;
  }
  return n.negative ? -v : v;
}

int16_t NumericValue16(std::string_view text) {
  return Checked<int16_t>(text);
}
int32_t NumericValue32(std::string_view text) {
  return Checked<int32_t>(text);
}
int16_t ClampedValue16(std::string_view text) {
  return Clamped<int16_t>(text);
}
int32_t ClampedValue32(std::string_view text) {
  return Clamped<int32_t>(text);
}

double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double down = std::floor(v);
  double diff = v - down;
  if (diff > 0.5) return down + 1;
  if (diff < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace gatewright
