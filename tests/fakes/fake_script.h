// A scripted stream of arrivals on the fake clock: texts that arrive, pauses
// during which nothing arrives, and (for the line) a hang-up.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "fake_clock.h"

namespace gatewright {

class FakeScript {
 public:
  enum class Kind { kText, kIdle, kHangUp };
  struct Step {
    Kind kind;
    std::string text;  // kText: what is still to arrive
    int64_t ms = 0;    // kIdle: how long nothing arrives
    int64_t end = -1;  // kIdle: when the pause ends, set when it begins
    bool begun = false;  // kText: some of it has been taken
  };

  explicit FakeScript(FakeClock& clock) : clock_(clock) {}

  void Text(std::string text) { steps_.push_back({Kind::kText, std::move(text)}); }
  void Idle(int64_t ms) { steps_.push_back({Kind::kIdle, "", ms}); }
  void HangUp() { steps_.push_back({Kind::kHangUp, ""}); }

  /// Drops finished steps; starts a pause that has become current.
  void Settle() {
    while (!steps_.empty()) {
      Step& s = steps_.front();
      if (s.kind == Kind::kText && s.text.empty()) {
        steps_.pop_front();
      } else if (s.kind == Kind::kIdle) {
        if (s.end < 0) s.end = clock_.MonotonicMs() + s.ms;
        if (clock_.MonotonicMs() >= s.end) {
          steps_.pop_front();
        } else {
          return;
        }
      } else {
        return;
      }
    }
  }
  bool TextWaiting() {
    Settle();
    return !steps_.empty() && steps_.front().kind == Kind::kText;
  }
  bool HangUpReached() {
    Settle();
    return !steps_.empty() && steps_.front().kind == Kind::kHangUp;
  }
  /// The rest of a text of which some has been taken waits: what has arrived.
  bool BegunTextWaiting() { return TextWaiting() && steps_.front().begun; }
  /// Takes the next byte of the current text, or -1 when none is waiting.
  int TakeByte() {
    if (!TextWaiting()) return -1;
    std::string& t = steps_.front().text;
    unsigned char c = static_cast<unsigned char>(t.front());
    t.erase(0, 1);
    steps_.front().begun = true;
    Settle();
    return c;
  }
  /// Drops the rest of a text of which some has been taken: what has
  /// arrived so far. A text not yet begun stands for keys still to come.
  void DropRestOfBegunText() {
    if (TextWaiting() && steps_.front().begun) TakeText();
  }
  /// Takes the whole current text.
  std::string TakeText() {
    if (!TextWaiting()) return "";
    std::string t = std::move(steps_.front().text);
    steps_.pop_front();
    Settle();
    return t;
  }
  /// Monotonic time at which something new happens, or -1 when nothing is scheduled.
  int64_t NextEventMs() {
    Settle();
    if (steps_.empty()) return -1;
    if (steps_.front().kind == Kind::kIdle) return steps_.front().end;
    return clock_.MonotonicMs();
  }
  bool Empty() {
    Settle();
    return steps_.empty();
  }
  void Clear() { steps_.clear(); }

 private:
  FakeClock& clock_;
  std::deque<Step> steps_;
};

}  // namespace gatewright
