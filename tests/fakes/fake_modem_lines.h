// Modem lines set by the test: no test machine has a modem, so DCD is whatever
// the test says, on any descriptor.
#pragma once

#include <optional>

#include "display/comm/modem_lines.h"

namespace tallimar {

class FakeModemLines : public ModemLines {
 public:
  bool present = true;  // the descriptor has modem lines at all
  bool dcd = true;
  int queries = 0;

  std::optional<bool> CarrierDetect(int) override {
    ++queries;
    if (!present) return std::nullopt;
    return dcd;
  }
};

}  // namespace tallimar
