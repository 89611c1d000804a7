// The door's ways of writing a number: the list format of its log lines and
// the right-aligned digit fields of the status line.
#pragma once

#include <cstdint>
#include <string>

namespace gatewright {

/// A blank (or a minus sign) before the digits and one blank after: 53 gives " 53 ".
std::string ListNumber(int64_t n);

/// `n` right-aligned in `width` characters; with `thousands` a comma goes
/// between the thousands and the hundreds. A wider number is shown whole.
std::string DigitField(int64_t n, int width, bool thousands = false);

}  // namespace gatewright
