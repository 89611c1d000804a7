// The sysop's keyboard, scripted: keys that arrive and pauses between them.
#pragma once

#include <functional>
#include <string>

#include "fake_script.h"
#include "console/keyboard.h"

namespace gatewright {

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : script(clock) {}
  FakeScript script;

  /// One key: a single byte, or an extended key as "\0" + scan code.
  void Press(std::string key) { script.Text(std::move(key)); }
  void PressExtended(int scan) { script.Text(std::string(1, '\0') + char(scan)); }
  void Idle(int64_t ms) { script.Idle(ms); }
  /// The console goes away at this point of the script: `on_detach` runs
  /// when a read reaches it, as a real console notices its hang-up there.
  void Detach() { script.HangUp(); }
  std::function<void()> on_detach;

  std::string ReadKey() override {
    if (script.HangUpReached()) {
      if (on_detach) on_detach();
      on_detach = nullptr;
      return "";
    }
    return script.TakeText();
  }
  bool InputPending() { return script.TextWaiting(); }
};

}  // namespace gatewright
