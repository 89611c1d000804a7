#include "seal/card_mask.h"

#include <algorithm>

namespace tallimar::seal {

std::string MaskCardNumber(std::string_view number) {
  const size_t digits = static_cast<size_t>(
      std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // The issuer's six digits only where six or more stay hidden beside them.
  const size_t first = digits >= kShownFirst + kShownLast + kHiddenAtLeast ? kShownFirst : 0;
  std::string out(number);
  size_t seen = 0;
  for (char& c : out) {
    if (c < '0' || c > '9') continue;
    ++seen;
    if (seen > first && seen + kShownLast <= digits) c = '*';
  }
  return out;
}

}  // namespace tallimar::seal
