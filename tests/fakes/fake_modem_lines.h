// Modem lines set by the test: no test machine has a modem, so DCD is whatever
// the test says, on any descriptor.
#pragma once

#include <optional>

#include "comm/modem_lines.h"

namespace gatewright {

class FakeModemLines : public ModemLines {
 public:
  bool present = true;  // the descriptor has modem lines at all
  bool dcd = true;
  int queries = 0;
  int drop_at = -1;  // the carrier drops at this query (counted from 1)

  std::optional<bool> CarrierDetect(int) override {
    if (++queries == drop_at) dcd = false;
    if (!present) return std::nullopt;
    return dcd;
  }
};

}  // namespace gatewright
