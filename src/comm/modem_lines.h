// The modem-control lines of a serial line. Only a real serial device (a UART
// or a USB adapter) has them; pipes, sockets and pseudo-terminals do not, and
// for those the carrier counts as present until the peer is gone.
#pragma once

#include <optional>

namespace gatewright {

class ModemLines {
 public:
  virtual ~ModemLines() = default;
  /// Data Carrier Detect of the line on `fd`, or nullopt when it has no modem lines.
  virtual std::optional<bool> CarrierDetect(int fd) = 0;
};

/// The lines as the kernel reports them (TIOCMGET).
class PosixModemLines : public ModemLines {
 public:
  std::optional<bool> CarrierDetect(int fd) override;
};

}  // namespace gatewright
