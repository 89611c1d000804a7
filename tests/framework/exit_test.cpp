// ExitDoor and EndAtOnce: the farewell in both forms, the write-back by kind,
// the banner for an unknown kind, the LOCAL message and the port release.
#include <functional>
#include <string>

#include "framework/exit.h"
#include "framework/framework_fixture.h"

namespace gatewright {
namespace {

class ExitDoorTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
  }
  std::optional<int> Exit(const char* mode) { return t.Run([&] { ExitDoor(d, mode); }); }
  bool Noticed(const std::string& text) { return LocalScreenShows(text); }
};

const std::string kReset = "\x1b[0m";

TEST_F(ExitDoorTest, FarewellOnlyForModeY) {
  struct Case {
    const char* mode;
    bool farewell;
  };
  const Case cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"", false}, {"YES", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Remote();
    t.comm.sent.clear();
    EXPECT_EQ(Exit(c.mode), 0);
    EXPECT_EQ(t.comm.sent.find("Thank you for using") != std::string::npos, c.farewell);
    if (!c.farewell) {
      EXPECT_EQ(t.comm.sent, "") << "a door's own end sends the caller nothing";
    }
    EXPECT_FALSE(t.comm.IsOpen());
    EXPECT_TRUE(d.ending);
  }
}

TEST_F(ExitDoorTest, FarewellWithoutAnsiIsCentredByLeadingBlanks) {
  struct Case {
    const char* name;
    std::string doorName;
    std::string bbs;
    size_t thanksPad, waitPad;
  };
  // "Thank YOU FOR USING " is 20 characters; the pads round halves to even.
  const Case cases[] = {
      {"35 and 37 characters give 22", std::string(15, 'D'), std::string(10, 'B'), 22, 22},
      {"39 characters give 20", std::string(19, 'D'), " " + std::string(12, 'B') + " ", 20, 20},
      {"a long name is measured on its first 78", std::string(70, 'D'), "B", 1, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remote();
    d.rec.AnsiOn = 0;
    d.DoorName = c.doorName;
    d.rec.BbsDisplayName = c.bbs;
    t.comm.sent.clear();
    Exit("Y");
    std::string trimmed = c.bbs.substr(c.bbs.find_first_not_of(' '));
    trimmed = trimmed.substr(0, trimmed.find_last_not_of(' ') + 1);
    std::string thanks = std::string(c.thanksPad, ' ') + "Thank you for using " + c.doorName;
    std::string wait = std::string(c.waitPad, ' ') + "Please wait while " + trimmed + " reloads.";
    EXPECT_NE(t.comm.sent.find(thanks), std::string::npos) << t.comm.sent;
    EXPECT_NE(t.comm.sent.find(wait), std::string::npos) << t.comm.sent;
    EXPECT_EQ(t.comm.sent.find("\x1b["), std::string::npos);
  }
}

TEST_F(ExitDoorTest, FarewellWithAnsiIsPositionedInTheMiddle) {
  d.CurRow = 10;
  d.rec.BbsDisplayName = "  Harbour BBS ";
  Exit("Y");
  // "Thank you for using Orvane CC Module" is 36 wide: column 22.
  EXPECT_NE(t.comm.sent.find("\x1b[11;22f"), std::string::npos) << t.comm.sent;
  EXPECT_NE(t.comm.sent.find("Harbour BBS"), std::string::npos);
  EXPECT_EQ(t.comm.sent.find("  Harbour BBS"), std::string::npos);
  EXPECT_EQ(t.screen.RowText(11).substr(21, 36), "Thank you for using Orvane CC Module");
}

TEST_F(ExitDoorTest, FarewellWithAnsiClearsEachRowItIsWrittenOn) {
  // The sysop's F8 at a question: the rows still hold the question and the
  // hint below it (or a board's footer).
  d.CurRow = 10;
  d.rec.BbsDisplayName = "Harbour BBS";
  const std::string held = "    Type your answer at the prompt; Enter ends a shorter answer.";
  for (int row : {11, 13}) t.screen.PutText(row, 1, held, 7);
  Exit("Y");
  auto only = [](const std::string& text) {
    const size_t pad = (78 - text.size()) / 2;  // the door's centring
    return std::string(pad, ' ') + text + std::string(80 - pad - text.size(), ' ');
  };
  EXPECT_EQ(t.screen.RowText(11), only("Thank you for using Orvane CC Module"));
  EXPECT_EQ(t.screen.RowText(13), only("Please wait while Harbour BBS reloads."));
  // The caller's rows are cleared from their first column before each line.
  const std::string& sent = t.comm.sent;
  const size_t thanks = sent.find("Thank you"), wait = sent.find("Please wait");
  ASSERT_NE(wait, std::string::npos) << sent;
  EXPECT_NE(sent.rfind("\x1b[11;1f", thanks), std::string::npos) << sent;
  EXPECT_NE(sent.rfind("[0K", thanks), std::string::npos) << sent;
  EXPECT_GT(sent.rfind("\x1b[13;1f", wait), thanks) << sent;
}

TEST_F(ExitDoorTest, WriteBackByKind) {
  struct Case {
    const char* name;
    int16_t kind;
    bool banner;
  };
  const Case cases[] = {
      {"CHAIN.TXT is not written back", 5, false},
      {"GTUSER.BBS is not written back", 9, false},
      {"DOOR32.SYS is not written back", 11, false},
      {"no drop file read", 0, true},
      {"an unknown kind", 42, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remote();
    t.terminal.notices.clear();
    d.rec.DropFileKind = static_cast<DropKind>(c.kind);
    int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(Exit("N"), 0);
    EXPECT_EQ(Noticed("Error writing System File!!"), c.banner);
    EXPECT_EQ(t.clock.MonotonicMs() - start, c.banner ? 4000 : 0);
    if (c.banner) {
      EXPECT_EQ(t.screen.RowText(20).substr(19, 27), "Error writing System File!!");
    }
  }
}

TEST_F(ExitDoorTest, DoorSysIsWrittenBackWithTheSysopsChanges) {
  d.rec.DropFileKind = DropKind::kDoorSys;
  d.rec.DropFilePath = "/BBS/DOOR.SYS";
  d.rec.SecurityLevel = 77;
  EXPECT_EQ(Exit("N"), 0);
  std::string written = t.files.Data("/BBS/DOOR.SYS");
  EXPECT_NE(written.find("\r\n77\r\n"), std::string::npos);
}

TEST_F(ExitDoorTest, LocalSwitchSaysReturningToDosAndWritesNothing) {
  Local();
  d.LocalSwitch = true;
  d.rec.DropFileKind = DropKind::kNone;
  d.config = ConfigInput{{"a"}, 0};
  // The last screen's rule on the row the notice lands on.
  t.screen.SetCursor(19, 5);
  t.screen.PutText(20, 1, std::string(80, '\xc4'), 7);
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_TRUE(Noticed("Returning you to DOS"));
  EXPECT_EQ(t.screen.RowText(20), "Returning you to DOS" + std::string(60, ' '));
  EXPECT_FALSE(Noticed("Error writing System File!!"));
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_FALSE(d.config.has_value());
  EXPECT_TRUE(t.files.files.empty());
}

TEST_F(ExitDoorTest, CarrierLostDuringTheFarewellOnlyRecordsIt) {
  t.comm.HangUp();
  d.rec.DropFileKind = DropKind::kChainTxt;
  EXPECT_EQ(Exit("Y"), 0);
  EXPECT_EQ(t.comm.closes, 1);
}

// The farewell stays on the caller's screen for 3 s after the write-back;
// a key of either side or the end of the call lets the caller go at once.
TEST_F(ExitDoorTest, TheFarewellIsHeldUntilAKeyOrTheEndOfTheCall) {
  struct Case {
    const char* name;
    std::function<void()> script;
    int64_t heldMs;
  };
  const Case cases[] = {
      {"nobody acts", [] {}, 3000},
      {"the caller's key", [&] { t.comm.Idle(1200); t.comm.Type("x"); }, 1200},
      {"the sysop's key", [&] { t.keyboard.Idle(500); t.keyboard.Press("q"); }, 500},
      {"the caller hangs up", [&] { t.comm.Idle(700); t.comm.HangUp(); }, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remote();
    d.LastScreenMono = -1;
    d.rec.DropFileKind = DropKind::kDoorSys;
    d.rec.DropFilePath = "/BBS/DOOR.SYS";
    c.script();
    const int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(Exit("Y"), 0);
    EXPECT_EQ(t.clock.MonotonicMs() - start, c.heldMs);
    EXPECT_TRUE(t.files.Has("/BBS/DOOR.SYS")) << "written back before the hold";
    EXPECT_FALSE(t.comm.InputPending()) << "the key that ends the hold is taken";
  }
}

TEST_F(ExitDoorTest, AnEndWithoutALastScreenIsNotHeld) {
  d.rec.DropFileKind = DropKind::kChainTxt;
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(Exit("N"), 0);
  EXPECT_EQ(t.clock.MonotonicMs() - start, 0);
}

TEST_F(ExitDoorTest, EndAtOnceWritesNothingAndReleasesThePort) {
  d.rec.DropFileKind = DropKind::kDoorSys;
  d.rec.DropFilePath = "/BBS/DOOR.SYS";
  EXPECT_EQ(t.Run([&] { EndAtOnce(d); }), 0);
  EXPECT_FALSE(t.files.Has("/BBS/DOOR.SYS"));
  EXPECT_EQ(t.comm.sent, "");
  EXPECT_FALSE(t.comm.IsOpen());
}

}  // namespace
}  // namespace gatewright
