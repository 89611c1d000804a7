// A caller's line that keeps every byte sent, in order, and replays a scripted
// list of "bytes arrive", "nothing arrives for a while" and "carrier drops".
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "comm/serial_kit.h"
#include "fake_script.h"
#include "text/dos_error.h"

namespace gatewright {

class FakeSerialKit : public SerialKit {
 public:
  explicit FakeSerialKit(FakeClock& clock) : script(clock) {}

  FakeScript script;
  std::string sent;         // every byte sent while a port was open
  int opens = 0, closes = 0, purges = 0, refreshes = 0, flushes = 0;
  bool driver_present = true;  // FOSSIL mode answers 0x1954
  bool fail_open = false;      // ComOpen throws DosError 68
  bool is_serial_device = false;
  int32_t opened_baud = -1;  // the speed the last ComOpen asked for

  // Script shorthands.
  void Type(std::string text) { script.Text(std::move(text)); }
  void Idle(int64_t ms) { script.Idle(ms); }
  void HangUp() { script.HangUp(); }
  bool Lost() const { return lost_; }

  void ComOpen(int port, int16_t& status, int, int, int32_t baud, int, int fossil) override {
    ++opens;
    opened_baud = baud;
    if (fail_open) throw DosError{68, 0, "fake open failure"};
    open_ = port != 0 || fossil == 1 || !connection_override.empty();
    if (fossil == 1) status = driver_present ? 0x1954 : 0;
  }
  void ComClose() override {
    ++closes;
    open_ = false;
  }
  void ComPurge() override {
    ++purges;
    // Only what has already arrived is discarded: the rest of the text being
    // read. Each later Type() stands for keys typed after this moment, as a
    // caller types the next answer once the question is back.
    script.DropRestOfBegunText();
  }
  int ComCharReady() override {
    if (!open_) return 0;
    Notice();
    if (lost_) {
      Deliver();
      return 0;
    }
    return script.TextWaiting() ? 1 : 0;
  }
  // What has arrived is the rest of the text being read, as for ComPurge.
  int ComArrivedReady() override { return ComCharReady() != 0 && script.BegunTextWaiting(); }
  int ComReadChar() override {
    if (!open_ || lost_) return 0;
    int c = script.TakeByte();
    return c < 0 ? 0 : c;
  }
  void ComSend(std::string_view bytes) override {
    if (!open_) return;
    Notice();
    if (lost_) {
      Deliver();
      return;
    }
    sent.append(bytes);
  }
  int ComCarrierLost() override {
    if (!open_) return 0;
    Notice();
    return lost_ ? 1 : 0;
  }
  void SetCarrierCallback(std::function<void()> cb) override {
    callback_ = std::move(cb);
    armed_ = true;
  }
  void EnableCarrierCallback(bool on) override {
    enabled_ = on;
    if (on) armed_ = true;
  }
  void PollCarrier() override {
    if (!open_) return;
    Notice();
    if (lost_) Deliver();
  }
  void Ending() override { ending_ = true; }
  void Flush() noexcept override { ++flushes; }
  bool Refresh() override {
    ++refreshes;
    return is_serial_device;
  }
  bool IsOpen() const override { return open_; }
  int PollFd() const override { return -1; }  // the fake's script is read, never polled
  // The fake takes every send at once, so a send never waits for the line.
  void SetSendBlockedHook(std::function<void()>) override {}
  void SetConnectionOverride(std::string address) override { connection_override = std::move(address); }
  std::string connection_override;  // what start-up named in place of the port
  void SetCallerCharset(CallerCharset c) override { charset = c; }
  CallerCharset GetCallerCharset() const override { return charset; }
  CallerCharset charset = CallerCharset::kCp437;  // as told; nothing is translated here

  /// True when the script has reached its hang-up (the waiter wakes for it).
  bool HangUpPending() { return open_ && !lost_ && script.HangUpReached(); }
  bool InputPending() { return open_ && !lost_ && script.TextWaiting(); }
  /// Forgets what was sent so far.
  std::string TakeSent() { return std::exchange(sent, std::string()); }

 private:
  void Notice() {
    if (!lost_ && script.HangUpReached()) lost_ = true;
  }
  void Deliver() {
    if (armed_ && enabled_ && !ending_ && callback_) {
      armed_ = false;
      callback_();
    }
  }

  bool open_ = false;
  bool lost_ = false;
  bool armed_ = false, enabled_ = false, ending_ = false;
  std::function<void()> callback_;
};

}  // namespace gatewright
