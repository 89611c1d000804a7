// Waiting on the fake clock: time jumps straight to the deadline or to the
// next scripted arrival, whichever comes first; nothing sleeps.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "fake_keyboard.h"
#include "fake_serial_kit.h"
#include "platform/waiter.h"

namespace gatewright {

class FakeWaiter : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeSerialKit& comm, FakeKeyboard& keyboard)
      : clock_(clock), comm_(comm), keyboard_(keyboard) {}

  int waits = 0;
  /// The fake clock after each wait: when the door woke.
  std::vector<int64_t> woke_at;
  /// A test that waits past this much fake time has lost its script.
  int64_t limit_ms = 7LL * 24 * 3600 * 1000;

  void WaitUntil(int64_t deadline_ms, bool wake_on_input) override {
    ++waits;
    comm_.Flush();
    if (comm_.HangUpPending()) return;
    if (wake_on_input && (comm_.InputPending() || keyboard_.InputPending())) return;
    int64_t now = clock_.MonotonicMs();
    int64_t t = deadline_ms;
    for (int64_t e : {comm_.script.NextEventMs(), keyboard_.script.NextEventMs()}) {
      if (e >= now) t = std::min(t, e);
    }
    if (t <= now) t = now + 1;  // always make progress
    if (t - start_ > limit_ms) throw std::runtime_error("fake clock ran away: script exhausted?");
    clock_.AdvanceTo(t);
    woke_at.push_back(t);
  }

 private:
  FakeClock& clock_;
  FakeSerialKit& comm_;
  FakeKeyboard& keyboard_;
  int64_t start_ = clock_.MonotonicMs();
};

}  // namespace gatewright
