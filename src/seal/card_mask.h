// The card number as the host keeps it once the whole order is sealed: the
// last four digits kept, and the first six (the issuer) too while at least
// six digits stay hidden between them (16 digits or more); every other digit
// written as "*", anything else (the dashes) kept where it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimar::seal {

inline constexpr size_t kShownFirst = 6;
inline constexpr size_t kShownLast = 4;
inline constexpr size_t kHiddenAtLeast = 6;

std::string MaskCardNumber(std::string_view number);

}  // namespace tallimar::seal
