// DetectAnsi: the cursor-position request, an early end on the whole report,
// the full wait without one, and a report that never reaches an answer.
#include <string>

#include "framework/framework_fixture.h"
#include "framework/startup.h"

namespace tallimar {
namespace {

class DetectAnsiTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    d.rec.AnsiOn = 0;
  }
  int64_t Detect() {
    int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(t.Run([&] { DetectAnsi(d); }), std::nullopt);
    return t.clock.MonotonicMs() - start;
  }
};

TEST_F(DetectAnsiTest, LocalModeIsAnsiWithoutAsking) {
  Local();
  d.rec.AnsiOn = 0;
  EXPECT_EQ(Detect(), 0);
  EXPECT_EQ(d.rec.AnsiOn, -1);
  EXPECT_EQ(t.comm.sent, "");
}

TEST_F(DetectAnsiTest, AnswerEndsTheWaitAsSoonAsItIsWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // arriving 100 ms apart
    int64_t maxWait;
  };
  const Case cases[] = {
      {"in one piece", {"\x1b[12;40R"}, 150},
      {"in pieces", {"\x1b", "[1", "2;40", "R"}, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    t.comm.sent.clear();
    d.rec.AnsiOn = 0;
    t.comm.Type("typed before the request");
    for (const std::string& p : c.pieces) {
      t.comm.Idle(100);
      t.comm.Type(p);
    }
    t.comm.Idle(100);
    t.comm.Type("y\r");
    int purgesBefore = t.comm.purges;
    int64_t waited = Detect();
    EXPECT_LE(waited, c.maxWait);
    EXPECT_EQ(d.rec.AnsiOn, -1);
    EXPECT_EQ(t.comm.sent, " \x1b[6n");
    EXPECT_EQ(t.comm.purges, purgesBefore + 2);
    Ask(0, 0);
    EXPECT_EQ(d.InputText, "y");
  }
}

TEST_F(DetectAnsiTest, NoAnswerWaitsTwoSecondsAndLeavesAnsiAsItWas) {
  for (int16_t before : {int16_t(0), int16_t(-1)}) {
    SCOPED_TRACE(before);
    d.rec.AnsiOn = before;
    EXPECT_EQ(Detect(), 2000);
    EXPECT_EQ(d.rec.AnsiOn, before);
  }
}

TEST_F(DetectAnsiTest, ALateReportNeverReachesTheFirstAnswer) {
  struct Case {
    const char* name;
    std::string early, late;
    int16_t ansi;
  };
  const Case cases[] = {
      {"all of it late", "", "\x1b[12;40R", 0},
      {"its end late", "\x1b[12", ";40R", -1},
      {"only the ESC in time", "\x1b", "[12;40R", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    d.rec.AnsiOn = 0;
    d.CallerEscState = 0;
    t.comm.Idle(500);
    if (!c.early.empty()) t.comm.Type(c.early);
    t.comm.Idle(2000);
    t.comm.Type(c.late);
    t.comm.Type("n\r");
    EXPECT_EQ(Detect(), 2000);
    EXPECT_EQ(d.rec.AnsiOn, c.ansi);
    Ask(0, 0);
    EXPECT_EQ(d.InputText, "n");
  }
}

}  // namespace
}  // namespace tallimar
