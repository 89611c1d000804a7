// The watches: keyboard time-out, time limit, port refresh and carrier loss,
// all on the fake clock.
#include <string>

#include "framework/framework_fixture.h"
#include "framework/watches.h"

namespace gatewright {
namespace {

class WatchesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    d.rec.TimeLeftAtEntry = 999;
    d.rec.TimeLeft = 999;
  }
  /// The caller stays silent for `ms`, then presses Enter.
  std::optional<int> SilentFor(int64_t ms) {
    t.comm.Idle(ms);
    t.comm.Type("\r");
    return Ask(0, 0);
  }
};

// The farewell stays on the caller's screen this long when no key ends it.
constexpr int64_t kFarewellHeldMs = 3000;

TEST(KeyboardTimeoutMessageTest, MinutesAndHundredths) {
  EXPECT_EQ(KeyboardTimeoutMessage(300), "Keyboard timeout after 5.0 minutes . . .");
  EXPECT_EQ(KeyboardTimeoutMessage(90), "Keyboard timeout after 1.50 minutes . . .");
  EXPECT_EQ(KeyboardTimeoutMessage(63), "Keyboard timeout after 1.05 minutes . . .");
}

TEST_F(WatchesTest, IdleFor300SecondsIsStillAllowed) {
  EXPECT_EQ(SilentFor(300500), std::nullopt);
  EXPECT_EQ(t.comm.sent.find("Keyboard timeout"), std::string::npos);
}

TEST_F(WatchesTest, The301stIdleSecondEndsWithMessagePauseAndFarewell) {
  t.comm.Idle(400000);
  int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 301000 + 3000 + kFarewellHeldMs);
  size_t message = t.comm.sent.find("Keyboard timeout after 5.0 minutes . . .");
  size_t farewell = t.comm.sent.find("Thank you for using");
  ASSERT_NE(message, std::string::npos);
  EXPECT_NE(farewell, std::string::npos);
  EXPECT_LT(message, farewell);
  EXPECT_NE(t.comm.sent.find('\a'), std::string::npos) << "the message rings the bell";
}

// The first questions time out after 180 s and are asked again; a caller who
// walked away is still let go 301 s after the last key.
struct WalkAway {
  const char* name;
  int64_t key_at_ms;  // a key typed this far in (0: none)
  int64_t ends_at_ms;
};

class ReaskedQuestionTest : public WatchesTest, public ::testing::WithParamInterface<WalkAway> {};

TEST_P(ReaskedQuestionTest, KeepsTheIdleClock) {
  const WalkAway& c = GetParam();
  if (c.key_at_ms > 0) {
    t.comm.Idle(c.key_at_ms);
    t.comm.Type("x");
  }
  t.comm.Idle(2000000);
  const int64_t start = t.clock.MonotonicMs();
  int asked = 0;
  auto end = t.Run([&] {
    for (;;) {
      ++asked;
      GetInput(d, 2, 180, 11, 0, 1, "", 7, 0, 19, 5, 1);
      if (d.InputText != "-1") return;
    }
  });
  EXPECT_EQ(end, 0);
  EXPECT_EQ(t.clock.MonotonicMs() - start, c.ends_at_ms);
  EXPECT_GE(asked, 2);
  EXPECT_NE(t.comm.sent.find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    WalkAways, ReaskedQuestionTest,
    ::testing::Values(WalkAway{"NoKeyAtAll", 0, 301000 + 3000 + kFarewellHeldMs},
                      WalkAway{"AKeyDuringTheFirstAsking", 100000,
                               100000 + 301000 + 3000 + kFarewellHeldMs},
                      WalkAway{"AKeyDuringTheSecondAsking", 200000,
                               200000 + 301000 + 3000 + kFarewellHeldMs}),
    [](const ::testing::TestParamInfo<WalkAway>& p) { return std::string(p.param.name); });

TEST_F(WatchesTest, ATimeOutBelowAMinuteCountsAsFiveMinutes) {
  d.KeyboardTimeoutSecs = 30;
  EXPECT_EQ(SilentFor(120000), std::nullopt);
  EXPECT_EQ(d.KeyboardTimeoutSecs, 300);
}

TEST_F(WatchesTest, IdleTimeCountsAcrossMidnight) {
  t.clock.SetTime(23, 58, 0);
  t.comm.Idle(400000);
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_NE(t.comm.sent.find("Keyboard timeout"), std::string::npos);
}

TEST_F(WatchesTest, CallerTypingKeepsTheDoorAwake) {
  for (int i = 0; i < 4; ++i) {
    t.comm.Idle(200000);
    t.comm.Type("a");
  }
  t.comm.Type("\r");
  EXPECT_EQ(Ask(0, 0), std::nullopt);
  EXPECT_EQ(d.InputText, "aaaa");
}

TEST_F(WatchesTest, TimeLimit) {
  struct Case {
    int16_t left;
    std::optional<int> end;
  };
  const Case cases[] = {{2, std::nullopt}, {1, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Remote();
    t.comm.sent.clear();
    d.rec.TimeLeft = c.left;
    d.rec.TimeLeftAtEntry = c.left;
    t.clock.SetTime(12, 0, 5);  // no status refresh before the first check
    int64_t start = t.clock.MonotonicMs();
    t.comm.Type("\r");
    EXPECT_EQ(Ask(0, 0), c.end);
    bool expired = t.comm.sent.find("Sorry, but your time has expired!") != std::string::npos;
    EXPECT_EQ(expired, c.end.has_value());
    EXPECT_EQ(t.clock.MonotonicMs() - start, 0) << "no pause before the farewell";
  }
}

TEST_F(WatchesTest, DownArrowFromSixToOneEndsAtTheNextPass) {
  d.rec.TimeLeftAtEntry = 6;
  d.rec.TimeLeft = 6;
  t.keyboard.PressExtended(0x50);
  t.comm.Idle(100000);
  t.comm.Type("\r");
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_EQ(d.rec.TimeLeft, 1);
  EXPECT_LT(Elapsed(), 1000 + kFarewellHeldMs);
  EXPECT_NE(t.comm.sent.find("Sorry, but your time has expired!"), std::string::npos);
}

TEST_F(WatchesTest, PortRefreshInTheIdleWindowsOnly) {
  struct Case {
    const char* name;
    int64_t idleMs;
    int refreshesAtLeast, refreshesAtMost;
  };
  const Case cases[] = {
      {"49 seconds: none yet", 49500, 0, 0},
      // As each window opens; again only if the clock's half-minute falls in it.
      {"52 seconds: refreshed", 52500, 1, 2},
      {"56 seconds: no more than in the first window", 56500, 1, 2},
      {"109 seconds: still only the first window", 109500, 1, 2},
      {"112 seconds: the second window", 112500, 2, 4},
      {"200 seconds: none after 115", 200500, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.refreshes = 0;
    EXPECT_EQ(SilentFor(c.idleMs), std::nullopt);
    EXPECT_GE(t.comm.refreshes, c.refreshesAtLeast);
    EXPECT_LE(t.comm.refreshes, c.refreshesAtMost);
    EXPECT_EQ(t.comm.closes, 0) << "a refresh never closes the connection";
  }
}

TEST_F(WatchesTest, NoRefreshInALocalRun) {
  Local();
  t.keyboard.Idle(60000);
  t.keyboard.Press("\r");
  Ask(0, 0);
  EXPECT_EQ(t.comm.refreshes, 0);
}

TEST_F(WatchesTest, RefreshFindingTheCarrierGoneTakesTheCarrierPath) {
  t.comm.Idle(52000);
  t.comm.HangUp();
  t.comm.Idle(100000);
  d.rec.DropFileKind = DropKind::kChainTxt;
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_NE(t.screen.RowText(10).find("Carrier lost ... Loading Harbour BBS"), std::string::npos);
  EXPECT_EQ(t.comm.sent.find("Keyboard timeout"), std::string::npos);
  EXPECT_EQ(t.comm.sent.find("Thank you"), std::string::npos) << "mode N: no farewell";
}

TEST_F(WatchesTest, CarrierDroppingWhileTheCallerTypes) {
  struct Case {
    const char* name;
    int16_t display;
    bool shown;
  };
  const Case cases[] = {{"shown locally", -1, true}, {"local display off", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    Remote();
    d.rec.LocalDisplay = c.display;
    t.screen.ClearAll();
    t.comm.Type("ab");
    t.comm.HangUp();
    EXPECT_EQ(Ask(0, 0), 0);
    EXPECT_EQ(t.screen.RowText(10).find("Carrier lost ...") != std::string::npos, c.shown);
    EXPECT_LT(Elapsed(), 1000 + 60000);
  }
}

TEST_F(WatchesTest, CarrierCallbackRunsOnceFromASend) {
  d.rec.DropFileKind = DropKind::kChainTxt;
  t.comm.HangUp();
  EXPECT_EQ(t.Run([&] { t.comm.ComSend("x"); }), 0);
  EXPECT_NE(t.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
}

}  // namespace
}  // namespace gatewright
