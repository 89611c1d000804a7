#include "platform/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

namespace gatewright {
namespace {

/// Sets TZ for one test and puts the old value back.
class TzScope {
 public:
  TzScope() {
    if (const char* v = std::getenv("TZ")) old_ = v;
  }
  ~TzScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void Set(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

int SecondsOf(const std::string& hhmmss) {
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 +
         std::stoi(hhmmss.substr(6, 2));
}

TEST(PosixClockTest, TextsHaveTheDosShapes) {
  PosixClock clock;
  EXPECT_TRUE(std::regex_match(clock.TimeText(), std::regex(R"([0-2]\d:[0-5]\d:[0-5]\d)")));
  EXPECT_TRUE(std::regex_match(clock.DateText(), std::regex(R"((0[1-9]|1[0-2])-[0-3]\d-\d{4})")));
  int ms = clock.Now().millisecond;
  EXPECT_GE(ms, 0);
  EXPECT_LE(ms, 999);
}

TEST(PosixClockTest, TimeTextIsLocalTime) {
  PosixClock clock;
  TzScope tz;
  tz.Set("UTC0");
  std::string utc = clock.TimeText();
  tz.Set("EAST-14");  // fourteen hours east of UTC
  std::string east = clock.TimeText();
  int diff = ((SecondsOf(east) - SecondsOf(utc)) % 86400 + 86400) % 86400;
  EXPECT_NEAR(diff, 14 * 3600, 2) << utc << " vs " << east;
}

TEST(PosixClockTest, MonotonicClockNeverGoesBack) {
  PosixClock clock;
  int64_t a = clock.MonotonicMs();
  int64_t b = clock.MonotonicMs();
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0);
}

}  // namespace
}  // namespace gatewright
