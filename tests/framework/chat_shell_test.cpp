// The sysop's shell and chat on fakes, the screen redraw, and the pause prompt.
#include <cctype>
#include <string>

#include "display/DISPLAY.h"
#include "framework/framework_fixture.h"
#include "framework/pause.h"
#include "framework/sysop.h"

namespace gatewright {
namespace {

class ChatShellTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    d.rec.TimeLeftAtEntry = 60;
    t.clock.SetTime(12, 0, 10);
    d.StartSecondOfMinute = 10;
  }
  /// A question at row 5 with the caller half-way through the answer.
  void HalfTypedAnswer() {
    d.CurRow = 5;
    d.CurCol = 1;
    t.comm.Type("abc");
  }
};

TEST_F(ChatShellTest, ShellInTheMiddleOfALineGivesTheLineAndTheScreenBack) {
  HalfTypedAnswer();
  t.keyboard.Idle(100);
  t.keyboard.PressExtended(0x3F);  // F5
  int suspendedDuringShell = -1;
  t.shell.during = [&] {
    suspendedDuringShell = t.terminal.suspends - t.terminal.resumes;
    t.clock.Advance(600000);  // ten minutes in the shell
  };
  t.comm.Idle(700000);
  t.comm.Type("x");  // the pause
  t.comm.Type("d\r");
  EXPECT_EQ(t.Run([&] { GetInput(d, 0, 0, 11, 0, 0, "Name? ", 7, 0, 5, 1, 1); }), std::nullopt);
  EXPECT_EQ(d.InputText, "abcd");
  EXPECT_EQ(t.shell.runs, 1);
  EXPECT_EQ(suspendedDuringShell, 1);
  EXPECT_EQ(t.terminal.resumes, 1);
  EXPECT_EQ(t.screen.RowText(5).substr(0, 10), "Name? abcd");
  std::string sent = t.comm.sent;
  size_t away = sent.find("Sysop has exited to DOS ...");
  size_t back = sent.find("I'm back. Thanks for waiting!");
  size_t pause = sent.find("Press (");
  ASSERT_NE(away, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  ASSERT_NE(pause, std::string::npos);
  EXPECT_LT(away, back);
  EXPECT_LT(back, pause);
  EXPECT_NE(sent.find("Name? ", pause), std::string::npos) << "the screen redrawn after the pause";
  EXPECT_NE(sent.find("bc", pause), std::string::npos);
  EXPECT_EQ(d.rec.TimeAdjustMinutes, 0) << "the shell's minutes are not given back";
}

TEST_F(ChatShellTest, TheShellsTimeIsNotIdleTime) {
  t.keyboard.PressExtended(0x3F);
  t.shell.during = [&] { t.clock.Advance(400000); };
  t.comm.Idle(1000);
  t.comm.Type("x\r");
  EXPECT_EQ(Ask(0, 0), std::nullopt);
  EXPECT_EQ(d.InputText, "");
}

TEST_F(ChatShellTest, CallGoneDuringTheShellTakesTheCarrierPathAtOnce) {
  t.keyboard.PressExtended(0x3F);
  t.shell.outcome = ShellRunner::Outcome::kCallGone;
  EXPECT_EQ(Ask(0, 0), 0);
  EXPECT_EQ(t.comm.sent.find("I'm back"), std::string::npos);
  EXPECT_NE(t.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
  // The console is the shell's now: let go, never taken back into raw mode.
  EXPECT_EQ(t.terminal.left_to_shell, 1);
  EXPECT_EQ(t.terminal.resumes, 0);
}

TEST_F(ChatShellTest, ChatGivesItsMinutesBack) {
  struct Case {
    const char* name;
    int hour, minute, second;
    int64_t lengthMs;
    int minutes;
  };
  const Case cases[] = {
      {"twelve minutes", 12, 0, 10, 12 * 60000, 12},
      {"over midnight", 23, 55, 30, 12 * 60000, 12},
      {"under a minute within one minute", 12, 0, 10, 40000, 0},
      {"under a minute across a boundary", 12, 0, 50, 20000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remote();
    t.clock.SetTime(c.hour, c.minute, c.second);
    d.rec.TimeAdjustMinutes = 0;
    t.keyboard.PressExtended(0x44);  // F10
    // The caller chats a line every few minutes, then the sysop ends it.
    int64_t left = c.lengthMs;
    while (left > 0) {
      int64_t step = std::min<int64_t>(left, 200000);
      t.comm.Idle(step);
      t.comm.Type("hi there\r");
      left -= step;
    }
    t.keyboard.Idle(c.lengthMs + 10);
    t.keyboard.Press("\x1b");
    t.comm.Idle(1000);
    t.comm.Type("x");  // the pause
    t.comm.Type("\r");
    EXPECT_EQ(Ask(0, 0), std::nullopt);
    EXPECT_EQ(d.rec.TimeAdjustMinutes, -c.minutes);
    EXPECT_EQ(d.ChatActive, 0);
  }
}

TEST_F(ChatShellTest, AChatEndsWithTheConsoleThatOpenedIt) {
  // The console detaches two minutes in (Ctrl-], the attach program gone):
  // the chat ends as the sysop's ESC ends it, its minutes given back.
  t.terminal.attached = true;
  t.keyboard.on_detach = [&] { t.terminal.attached = false; };
  t.keyboard.PressExtended(0x44);  // F10
  t.keyboard.Idle(125000);
  t.keyboard.Detach();
  t.comm.Idle(1000);
  t.comm.Type("hi\r");
  t.comm.Idle(200000);
  t.comm.Type("x");  // the pause after the chat
  t.comm.Type("ok\r");
  EXPECT_EQ(Ask(0, 0), std::nullopt);
  EXPECT_EQ(d.InputText, "ok");
  EXPECT_EQ(d.ChatActive, 0);
  EXPECT_EQ(Count(t.comm.sent, "Sysop CHAT ended at 12:02"), 1);
  EXPECT_EQ(d.rec.TimeAdjustMinutes, -2);
}

TEST_F(ChatShellTest, KeysOfBothSidesInOneInstantAreAllShownInTheOrderRead) {
  t.keyboard.PressExtended(0x44);  // F10
  t.keyboard.Idle(1000);
  t.comm.Idle(1000);
  for (const char* pair : {"ab", "cd", "ef"}) {
    t.comm.Type(std::string(1, pair[0]));
    t.keyboard.Press(std::string(1, pair[1]));
    t.comm.Idle(100);
    t.keyboard.Idle(100);
  }
  t.keyboard.Press("\x1b");
  t.comm.Idle(1000);
  t.comm.Type("x\r");  // the pause after the chat, then the question's Enter
  EXPECT_EQ(Ask(0, 0), std::nullopt);
  // What the caller saw, without the cursor and colour sequences.
  std::string shown;
  for (size_t i = 0; i < t.comm.sent.size(); ++i) {
    if (t.comm.sent[i] != '\x1b') {
      shown.push_back(t.comm.sent[i]);
      continue;
    }
    while (i < t.comm.sent.size() && !std::isalpha(static_cast<unsigned char>(t.comm.sent[i]))) ++i;
  }
  const size_t chat = shown.find("Sysop CHAT active");
  ASSERT_NE(chat, std::string::npos);
  EXPECT_NE(shown.find("abcdef", chat), std::string::npos);
}

TEST_F(ChatShellTest, ChatWithTheLocalDisplayOff) {
  d.rec.LocalDisplay = 0;
  t.screen.ClearAll();
  int16_t displayInChat = 0;
  std::string chatRow;
  t.keyboard.PressExtended(0x44);  // F10
  t.keyboard.Idle(100);
  t.keyboard.PressExtended(0x3F);  // F5 inside the chat shows what the sysop saw
  t.shell.during = [&] {
    displayInChat = d.rec.LocalDisplay;
  };
  t.keyboard.Idle(200);
  t.keyboard.PressExtended(0x44);  // a second F10 is ignored
  t.keyboard.Press("\x1b");
  t.comm.Idle(150);
  t.comm.Type("x");  // the shell's pause
  t.comm.Idle(1000);
  t.comm.Type("y");  // the chat's pause
  t.comm.Type("\r");
  EXPECT_EQ(Ask(0, 0), std::nullopt);
  EXPECT_EQ(displayInChat, -1);
  EXPECT_EQ(d.rec.LocalDisplay, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(t.screen.RowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(Count(t.comm.sent, "Sysop CHAT ended at 12:00"), 1) << "no chat inside the chat";
}

TEST_F(ChatShellTest, RedrawSendsRunsOfOneColour) {
  d.rec.AnsiOn = -1;
  ScreenImage image{};
  auto put = [&](int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) image[size_t((row - 1) * 80 + col - 1 + int(i))] = {uint8_t(text[i]), attr};
  };
  put(1, 1, "AB", 0x07);
  put(1, 3, "CD", 0x0C);
  put(2, 1, "one colour", 0x07);
  put(3, 1, "blink", 0x8E);
  put(24, 1, "status", 0x70);
  t.comm.sent.clear();
  RedrawScreen(d, image);
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    for (int col = 1; col <= 80; ++col) {
      const Cell& want = image[size_t((row - 1) * 80 + col - 1)];
      Cell got = t.screen.At(row, col);
      EXPECT_EQ(got.ch, want.ch);
      EXPECT_EQ(got.attr & 0x7F, want.attr & 0x7F) << "col " << col;
    }
  }
  EXPECT_EQ(t.screen.RowText(24).find("status"), std::string::npos) << "status rows are not sent";
  // Row 1: "AB", "C" alone, "D", " " alone, then the rest of the row.
  EXPECT_NE(t.comm.sent.find("AB\x1b[0m"), std::string::npos);
  EXPECT_NE(t.comm.sent.find("one colour" + std::string(70, ' ') + "\x1b[0m"), std::string::npos);
  EXPECT_NE(t.comm.sent.find("\x1b[5;33;40mlink"), std::string::npos) << t.comm.sent;
}

class PressEnterTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Remote();
    t.clock.SetTime(12, 0, 5);
  }
};

TEST_F(PressEnterTest, AnsiPromptOnRow23IsWipedAndOutputGoesOnWhereItWas) {
  d.CurRow = 10;
  d.CurCol = 7;
  t.comm.Type("\b");                 // a backspace does not end it
  t.keyboard.PressExtended(0x48);    // a sysop key acts and the pause goes on
  t.comm.Type(std::string("\x1b[B"));  // nor does the caller's arrow
  t.comm.Type("q");
  EXPECT_EQ(t.Run([&] { PressEnter(d); }), std::nullopt);
  EXPECT_EQ(d.rec.TimeAdjustMinutes, -5);
  EXPECT_EQ(d.CurRow, 10);
  EXPECT_EQ(d.CurCol, 7);
  EXPECT_NE(t.comm.sent.find("\x1b[23;26f"), std::string::npos) << t.comm.sent;
  EXPECT_NE(t.comm.sent.find("ENTER"), std::string::npos);
  EXPECT_EQ(t.screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(t.comm.sent.find("q"), std::string::npos) << "the key is not echoed";
  // The pause's own line end is suppressed, the next question's is not.
  t.comm.sent.clear();
  t.comm.Type("ok\r");
  Ask(0, 0);
  EXPECT_TRUE(t.comm.sent.ends_with("\r\n")) << t.comm.sent;
}

TEST_F(PressEnterTest, PlainPromptIsALineOfItsOwn) {
  d.rec.AnsiOn = 0;
  d.CurRow = 10;
  t.comm.Type("\r");
  PressEnter(d);
  std::string line = std::string(27, ' ') + " Press (ENTER) to Continue ";
  EXPECT_NE(t.comm.sent.find("\r\n" + line + "\r\n"), std::string::npos) << t.comm.sent;
  EXPECT_EQ(d.CurRow, 12);
}

TEST_F(PressEnterTest, AtTheLastRowTheWindowScrollsFirst) {
  d.CurRow = 23;
  t.screen.SetWindow(1, 23);
  t.screen.SetCursor(23, 1);
  t.screen.Write("bottom line");
  t.comm.Type("k");
  PressEnter(d);
  EXPECT_EQ(t.screen.RowText(22).substr(0, 11), "bottom line");
}

}  // namespace
}  // namespace gatewright
