// The caller's character set. Screens are CP437; a UTF-8 terminal on a board
// that passes the door's bytes through unchanged needs every glyph in its
// UTF-8 form, and sends its keys that way. CharsetKit stands between the door
// and the kit: in UTF-8 it translates what goes out through the one CP437
// table and turns each typed UTF-8 sequence into one byte before the input
// rules see it; in CP437 it passes everything as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comm/serial_kit.h"
#include "platform/environment.h"
#include "text/utf8_keys.h"

namespace gatewright {

/// GATEWRIGHT_CHARSET: "auto" (the terminal is asked), "cp437" or "utf-8".
enum class CharsetSetting { kAuto, kCp437, kUtf8 };

/// The setting, in any case ("utf8" too); unset or anything else is auto.
CharsetSetting ReadCharsetSetting(const Environment& env);

/// Appends the door's bytes as a UTF-8 terminal must get them: the controls
/// the door uses as controls (CR, LF, BS, BEL, form feed, ESC) stay, every
/// other byte becomes the UTF-8 form of its PC glyph. The bytes of an escape
/// sequence are ASCII and stay as they are.
void AppendForUtf8Caller(std::string& out, std::string_view cp437);

/// A kit with the caller's character set applied; everything else is the
/// line's own.
class CharsetKit : public SerialKit {
 public:
  explicit CharsetKit(SerialKit& line) : line_(line) {}

  void SetCallerCharset(CallerCharset charset) override;
  CallerCharset GetCallerCharset() const override { return charset_; }

  void ComOpen(int port, int16_t& status, int data_bits, int parity, int32_t baud, int flow,
               int fossil) override {
    decoder_.Reset();
    line_.ComOpen(port, status, data_bits, parity, baud, flow, fossil);
  }
  void ComClose() override { line_.ComClose(); }
  void ComPurge() override {
    decoder_.Reset();
    line_.ComPurge();
  }
  int ComCharReady() override { return line_.ComCharReady(); }
  int ComArrivedReady() override { return line_.ComArrivedReady(); }
  /// In UTF-8: one key, or 0 when what waits is no whole key yet (the rest
  /// of a sequence still on its way) or was dropped.
  int ComReadChar() override;
  void ComSend(std::string_view bytes) override;
  int ComCarrierLost() override { return line_.ComCarrierLost(); }
  void SetCarrierCallback(std::function<void()> callback) override {
    line_.SetCarrierCallback(std::move(callback));
  }
  void EnableCarrierCallback(bool on) override { line_.EnableCarrierCallback(on); }
  void PollCarrier() override { line_.PollCarrier(); }
  void Ending() override { line_.Ending(); }
  void Flush() noexcept override { line_.Flush(); }
  bool Refresh() override { return line_.Refresh(); }
  bool IsOpen() const override { return line_.IsOpen(); }
  int PollFd() const override { return line_.PollFd(); }
  void SetConnectionOverride(std::string address) override {
    line_.SetConnectionOverride(std::move(address));
  }
  void SetSendBlockedHook(std::function<void()> hook) override {
    line_.SetSendBlockedHook(std::move(hook));
  }

 private:
  SerialKit& line_;
  CallerCharset charset_ = CallerCharset::kCp437;
  Utf8KeyDecoder decoder_;
  std::string out_;  // reused for the translation of each send
};

}  // namespace gatewright
