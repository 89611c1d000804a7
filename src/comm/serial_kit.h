// The serial-port kit: the seven operations through which all traffic with the
// caller goes, plus what Linux needs around them (buffer flushing, the port
// refresh that never closes, the ending state). Back-ends: FOSSIL mode on
// standard input and output, and direct mode on a device, an inherited
// descriptor or a TCP connection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gatewright {

/// The character set of the caller's terminal. CP437: the door's bytes go out
/// as they are and come in as they are. UTF-8: every glyph goes out as its
/// UTF-8 form and a typed UTF-8 sequence comes in as one CP437 byte.
enum class CallerCharset { kCp437, kUtf8 };

class SerialKit {
 public:
  virtual ~SerialKit() = default;

  /// Opens the caller's connection. Port 0 leaves no port open. In FOSSIL mode
  /// `status` becomes 0x1954 when the driver (standard input and output) is
  /// present. Throws DosError 68 when the connection cannot be opened.
  virtual void ComOpen(int port, int16_t& status, int data_bits, int parity, int32_t baud,
                       int flow, int fossil) = 0;
  /// Releases the port: flushes, restores a terminal's line settings, never hangs up.
  virtual void ComClose() = 0;
  /// Discards received bytes not yet read.
  virtual void ComPurge() = 0;
  /// Nonzero while a received byte waits.
  virtual int ComCharReady() = 0;
  /// Nonzero while a byte waits that has already arrived, typed ahead with
  /// those read; for a real line every byte waiting has.
  virtual int ComArrivedReady() { return ComCharReady(); }
  /// The next received byte, or 0 at once when none waits.
  virtual int ComReadChar() = 0;
  /// Sends the bytes in order (they may be buffered until the next wait).
  virtual void ComSend(std::string_view bytes) = 0;
  /// Nonzero when the carrier is gone; 0 when present or no port is open.
  virtual int ComCarrierLost() = 0;

  /// The carrier-loss callback: run as ComSend/ComCharReady/PollCarrier return,
  /// after they noticed the loss, at most once, and never once Ending() was called.
  virtual void SetCarrierCallback(std::function<void()> callback) = 0;
  virtual void EnableCarrierCallback(bool on) = 0;
  /// Looks for a hang-up or SIGHUP/SIGTERM without reading; delivers the callback.
  virtual void PollCarrier() = 0;
  /// From now on a loss is only recorded (ExitDoor or DoorError has begun).
  virtual void Ending() = 0;

  /// Writes out buffered bytes. Never throws and never runs the callback.
  virtual void Flush() noexcept = 0;
  /// The port refresh: for a serial device the saved line settings are applied
  /// again; nothing is ever closed. Returns true when it re-applied settings.
  virtual bool Refresh() = 0;
  virtual bool IsOpen() const = 0;
  /// Descriptor to poll for input, or -1.
  virtual int PollFd() const = 0;
  /// A connection named by start-up (DOOR32.SYS: "fd:N") that the next
  /// direct-mode ComOpen uses in place of the port's device, whatever the port.
  virtual void SetConnectionOverride(std::string address) = 0;
  /// Run, again and again, while a send cannot leave because the caller's line
  /// takes nothing: one wait of the door (console keys, time-outs, signals).
  /// It may end the door.
  virtual void SetSendBlockedHook(std::function<void()> hook) = 0;
  /// The caller's character set from now on (CP437 until told otherwise).
  virtual void SetCallerCharset(CallerCharset charset) = 0;
  virtual CallerCharset GetCallerCharset() const = 0;
};

}  // namespace gatewright
