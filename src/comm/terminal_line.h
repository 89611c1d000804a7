// A connection that is a terminal (a serial device, or the pseudo-terminal a
// BBS hands a native door in cooked mode), held in raw mode for the run: one
// byte per read as it arrives, no echo, no signal keys, no CR/LF translation
// either way. The settings found are put back on release; on a serial device
// HUPCL stays cleared in them, so no close ever drops DTR on the caller.
// Until then the terminal guard holds the found settings, for a crash.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>

namespace gatewright {

/// What ComOpen asks of the line; zeros keep what the BBS left.
struct LineOptions {
  int data_bits = 0;  // 5..8
  int parity = 0;     // 1 odd, 2 even
  int32_t baud = 0;
  int flow = 0;  // 1 XON/XOFF, 2 RTS/CTS, 3 both
};

class TerminalLine {
 public:
  /// Raw mode on the terminal `fd`; null when `fd` is not a terminal.
  static std::unique_ptr<TerminalLine> Take(int fd, const LineOptions& options,
                                            bool serial_device);
  /// Puts the found settings back.
  ~TerminalLine();
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;

  /// Applies the run's settings again (the port refresh of a serial device).
  void Reapply();
  /// Puts the found settings back for a while (the door is being stopped).
  void Restore();
  int Fd() const { return fd_; }

 private:
  TerminalLine(int fd, const termios& found, const termios& run);
  int fd_;
  termios found_;
  termios run_;
};

/// The run's settings made from the found ones. The speed and the flow
/// control of the options apply to a serial device; any other terminal
/// keeps its speed and gets no flow control.
termios RawSettings(const termios& found, const LineOptions& options, bool serial_device);

}  // namespace gatewright
