// Services for a door that talks to no one: no console, no connection, no
// shell. The setup check and the delivery trial build their doors on them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "comm/serial_kit.h"
#include "console/console_screen.h"
#include "console/keyboard.h"
#include "platform/shell_runner.h"
#include "platform/waiter.h"
#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;

class NoTerminal : public LocalTerminal, public Keyboard {
 public:
  bool Attached() const override { return false; }
  void Render() override {}
  void Notice(std::string_view) override {}
  std::string ReadKey() override { return ""; }
};

// No caller: nothing opens, and any wait ends at once as if the line were gone.
class NoConnection : public SerialKit, public Waiter, public ShellRunner {
 public:
  void ComOpen(int, int16_t&, int, int, int32_t, int, int) override {
    throw DosError{68, 0, "this door opens no connection"};
  }
  void ComClose() override {}
  void ComPurge() override {}
  int ComCharReady() override { return 0; }
  int ComReadChar() override { return 0; }
  void ComSend(std::string_view) override {}
  int ComCarrierLost() override { return 1; }
  void SetCarrierCallback(std::function<void()>) override {}
  void EnableCarrierCallback(bool) override {}
  void PollCarrier() override {}
  void Ending() override {}
  void Flush() noexcept override {}
  bool Refresh() override { return false; }
  bool IsOpen() const override { return false; }
  int PollFd() const override { return -1; }
  void SetConnectionOverride(std::string) override {}
  void SetSendBlockedHook(std::function<void()>) override {}
  void SetCallerCharset(CallerCharset) override {}
  CallerCharset GetCallerCharset() const override { return CallerCharset::kCp437; }
  void WaitUntil(int64_t, bool) override {}
  Outcome RunInteractive() override { return Outcome::kCallGone; }
};

}  // namespace tallimar
