// The sysop's keyboard, scripted: keys that arrive and pauses between them.
#pragma once

#include <string>

#include "fake_script.h"
#include "console/keyboard.h"

namespace tallimar {

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : script(clock) {}
  FakeScript script;

  /// One key: a single byte, or an extended key as "\0" + scan code.
  void Press(std::string key) { script.Text(std::move(key)); }
  void PressExtended(int scan) { script.Text(std::string(1, '\0') + char(scan)); }
  void Idle(int64_t ms) { script.Idle(ms); }

  std::string ReadKey() override { return script.TakeText(); }
  bool InputPending() { return script.TextWaiting(); }
};

}  // namespace tallimar
