#include "text/number_format.h"

namespace gatewright {

std::string ListNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  return (n < 0 ? "-" : " ") + digits + " ";
}

std::string DigitField(int64_t n, int width, bool thousands) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (thousands && digits.size() > 3) digits.insert(digits.size() - 3, ",");
  if (n < 0) digits.insert(0, "-");
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace gatewright
