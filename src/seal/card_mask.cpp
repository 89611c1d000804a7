#include "seal/card_mask.h"

#include <algorithm>

namespace tallimar::seal {

std::string MaskCardNumber(std::string_view number) {
  const size_t digits = static_cast<size_t>(
      std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
  std::string out(number);
  size_t seen = 0;
  for (char& c : out) {
    if (c < '0' || c > '9') continue;
    ++seen;
    if (seen > 6 && seen + 4 <= digits) c = '*';
  }
  return out;
}

}  // namespace tallimar::seal
