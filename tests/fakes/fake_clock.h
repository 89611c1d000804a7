// A clock that moves only when told: Advance() is the only thing that moves
// time, and a wait on it moves time forward at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace gatewright {

class FakeClock : public Clock {
 public:
  explicit FakeClock(int h = 12, int m = 0, int s = 0, int month = 12, int day = 22,
                     int year = 2026)
      : month_(month), day_(day), year_(year) {
    SetTime(h, m, s);
  }
  ClockTime Now() override {
    const int64_t sec = wall_ms_ / 1000;
    ClockTime t;
    t.year = year_;
    t.month = month_;
    t.day = day_;
    t.hour = int(sec / 3600);
    t.minute = int(sec / 60 % 60);
    t.second = int(sec % 60);
    t.millisecond = int(wall_ms_ % 1000);
    return t;
  }
  int64_t MonotonicMs() override { return mono_ms_; }

  /// Moves both clocks; the wall clock wraps at midnight to the next day.
  void Advance(int64_t ms) {
    mono_ms_ += ms;
    wall_ms_ += ms;
    while (wall_ms_ >= kDayMs) {
      wall_ms_ -= kDayMs;
      ++day_;
    }
  }
  void AdvanceTo(int64_t mono_ms) {
    if (mono_ms > mono_ms_) Advance(mono_ms - mono_ms_);
  }
  void SetTime(int h, int m, int s) { wall_ms_ = ((h * 60 + m) * 60 + s) * 1000LL; }
  void SetDate(int month, int day, int year) {
    month_ = month;
    day_ = day;
    year_ = year;
  }
  /// Moves the wall clock alone (a daylight-saving change or a clock set).
  void JumpWall(int64_t ms) {
    wall_ms_ = ((wall_ms_ + ms) % kDayMs + kDayMs) % kDayMs;
  }

 private:
  static constexpr int64_t kDayMs = 86400000;
  int64_t mono_ms_ = 1000000;
  int64_t wall_ms_ = 0;
  int month_, day_, year_;
};

}  // namespace gatewright
