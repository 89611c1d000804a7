// The card number as the host keeps it once the whole order is sealed: the
// first six digits (the issuer) and the last four kept, every other digit
// written as "*", anything else (the dashes) kept where it is.
#pragma once

#include <string>
#include <string_view>

namespace tallimar::seal {

std::string MaskCardNumber(std::string_view number);

}  // namespace tallimar::seal
