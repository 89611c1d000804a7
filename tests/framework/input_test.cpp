// The input loop: line editing from both keyboards, the caller mends, the
// time-out, the word wrap and the loop's waiting.
#include <string>
#include <string_view>
#include <vector>

#include "framework/caller_escape.h"
#include "framework/framework_fixture.h"

namespace gatewright {
namespace {

using InputTest = FrameworkTest;

const std::string kBell = "\a";
const std::string kRub = "\b \b";

TEST_F(InputTest, CallerBytesMakeTheLine) {
  struct Case {
    const char* name;
    int maxLen, autoReturn;
    std::string typed;
    std::string line;
  };
  const Case cases[] = {
      {"single key returns at once", 1, 1, "y", "y"},
      {"Enter alone returns nothing", 1, 1, "\r", ""},
      {"full line refuses a fifth", 4, 0, "abcde\b\r", "abc"},
      {"DEL is a backspace", 0, 0, "ab\x7f\r", "a"},
      {"an arrow key is no answer", 1, 1, "\x1b[A\x1b[12;40Rn", "n"},
      {"ESC O and one byte are dropped", 1, 1, "\x1bOAy", "y"},
      {"a lone ESC drops only itself", 1, 1, "\x1bx", "x"},
      {"control bytes are not taken", 0, 0, "\x01\x02" "a\x1f\r", "a"},
      {"bytes above 127 are not taken", 0, 0, "\xe9\xffok\r", "ok"},
      {"the code page's letters are", 0, 0, "M\x81ller \x80\xa8\xa9\xe0\xe1\r",
       "M\x81ller \x80\xa8\xe1"},
      {"colour codes are typed as they are", 0, 0, "@{^|\r", "@{^|"},
      {"backspace on an empty line does nothing", 0, 0, "\b\bq\r", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    t.comm.sent.clear();
    d.CallerEscState = kEscNone;
    d.EnterOwedToAnswer = false;  // each case is a fresh question
    Remote();
    t.comm.Type(c.typed);
    EXPECT_EQ(Ask(c.maxLen, c.autoReturn), std::nullopt);
    EXPECT_EQ(d.InputText, c.line);
  }
}

// Each question of a case is asked in turn; `typed` arrives after the one
// before has been answered (an Idle in between stands for a late key).
TEST_F(InputTest, AnEnterRightAfterAFullAnswerIsThatAnswersOwn) {
  struct Question {
    int maxLen;
    std::string typed;
    std::string answer;
    std::string_view skipped = {};
  };
  struct Case {
    const char* name;
    std::vector<Question> questions;
    int64_t idleMs = 0;  // before the second question's keys
  };
  const Case cases[] = {
      {"CR after a one-key answer", {{1, "y\r", "y"}, {1, "n", "n"}}},
      {"LF after it", {{1, "y\n", "y"}, {1, "n", "n"}}},
      {"CR LF after it", {{1, "y\r\n", "y"}, {1, "n", "n"}}},
      {"however late the Enter comes", {{1, "y", "y"}, {1, "\rn", "n"}}, 60000},
      {"across questions of several keys", {{4, "4111\r", "4111"}, {4, "\r", ""}}},
      {"only the very next key", {{1, "y", "y"}, {2, "x\r", "x"}, {1, "\r", ""}}},
      {"an Enter before the field is full ends it", {{4, "41\r", "41"}, {1, "\r", ""}}},
      {"separators passed over come between", {{2, "12", "12"}, {2, "/\r29", "29", "/"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    d.EnterOwedToAnswer = false;
    Remote();
    for (size_t i = 0; i < c.questions.size(); ++i) {
      const Question& q = c.questions[i];
      if (i == 1 && c.idleMs > 0) t.comm.Idle(c.idleMs);
      t.comm.Type(q.typed);
      EXPECT_EQ(t.Run([&] {
        GetInput(d, q.maxLen, 0, 11, 0, 1, "", 7, 0, 0, 0, 1, {.skipped = q.skipped});
      }),
                std::nullopt);
      EXPECT_EQ(d.InputText, q.answer) << "question " << i + 1;
    }
  }
}

TEST_F(InputTest, ALineMayStartWithTextAndBackOutWhenEmpty) {
  struct Case {
    const char* name;
    std::string initial;
    bool backOut;
    std::string typed;
    std::string line;
    bool backedOut;
  };
  const Case cases[] = {
      {"backspace on the empty line backs out", "", true, "\b", "", true},
      {"without the option it does nothing", "", false, "\b7\r", "7", false},
      {"the starting text is edited", "4111", true, "\b2", "4112", false},
      {"backing out through the starting text", "41", true, "\b\b\b", "", true},
      {"a full starting text refuses more", "4111", true, "5\r", "4111", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.script.Clear();
    t.comm.sent.clear();
    Remote();
    t.comm.Type(c.typed);
    EXPECT_EQ(t.Run([&] {
      GetInput(d, 4, 0, 11, 0, 1, "", 7, 0, 0, 0, 1, {.initial = c.initial, .backOut = c.backOut});
    }),
              std::nullopt);
    EXPECT_EQ(d.InputText, c.line);
    EXPECT_EQ(d.InputBackedOut, c.backedOut);
    EXPECT_EQ(t.comm.sent.find('5'), std::string::npos);
  }
}

TEST_F(InputTest, FullLineAnswersWithTheBellAlone) {
  Remote();
  t.comm.Type("abcd");
  t.comm.Type("e");
  t.comm.Type("\r");
  Ask(4, 0);
  EXPECT_EQ(d.InputText, "abcd");
  EXPECT_EQ(Count(t.comm.sent, kBell), 1);
  EXPECT_EQ(t.comm.sent.find('e'), std::string::npos);
}

TEST_F(InputTest, EchoGoesToBothScreensAndColourCodesStayLiteral) {
  Remote();
  d.CurRow = 5;
  d.CurCol = 1;
  t.comm.Type("@X{1\r");
  Ask(0, 0);
  EXPECT_EQ(t.screen.RowText(5).substr(0, 4), "@X{1");
  EXPECT_NE(t.comm.sent.find("@"), std::string::npos);
  EXPECT_NE(t.comm.sent.find("{"), std::string::npos);
}

TEST_F(InputTest, BackspaceOnEmptyLineSendsNothing) {
  Remote();
  t.comm.Type("\b\x7f\r");
  Ask(0, 0);
  EXPECT_EQ(t.comm.sent.find(kRub), std::string::npos);
}

TEST_F(InputTest, BackspaceRubsOutOnTheCallersScreen) {
  Remote();
  t.comm.Type("ab\b\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "a");
  EXPECT_EQ(Count(t.comm.sent, kRub), 1);
}

TEST_F(InputTest, LineEndAfterEnterUnlessThatQuestionSuppressesIt) {
  Remote();
  t.comm.Type("ok\r");
  Ask(0, 0);
  EXPECT_TRUE(t.comm.sent.ends_with("\r\n"));

  t.comm.sent.clear();
  t.comm.Type("ok\r");
  t.Run([&] { GetInput(d, 0, 0, 11, 0, 0, "", 7, 0, 0, 0, 1, {.noLineEnd = true}); });
  EXPECT_EQ(t.comm.sent.find("\r\n"), std::string::npos);

  // The suppression was that question's alone.
  t.comm.sent.clear();
  t.comm.Type("ok\r");
  Ask(0, 0);
  EXPECT_TRUE(t.comm.sent.ends_with("\r\n"));
}

TEST_F(InputTest, TimeOutGivesMinusOneWithoutLineEnd) {
  struct Case {
    const char* name;
    int timeout;
    int hour, minute, second;
  };
  const Case cases[] = {
      {"plain", 180, 12, 0, 0},
      {"negative acts as its absolute value", -180, 12, 0, 0},
      {"across midnight", 180, 23, 59, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.comm.sent.clear();
    t.clock.SetTime(c.hour, c.minute, c.second);
    Remote();
    d.rec.TimeLeftAtEntry = 999;
    int64_t start = t.clock.MonotonicMs();
    t.comm.Idle(100000);
    t.comm.Type("a");  // typing does not extend the call's time-out
    EXPECT_EQ(t.Run([&] {
                GetInput(d, 3, c.timeout, 11, 0, 0, "", 7, 0, 0, 0, 1, {.noLineEnd = true});
              }),
              std::nullopt);
    EXPECT_EQ(d.InputText, "-1");
    int64_t waited = t.clock.MonotonicMs() - start;
    EXPECT_GT(waited, 180000);
    EXPECT_LE(waited, 181000);
    EXPECT_EQ(t.comm.sent.find("\r\n"), std::string::npos);
  }
}

TEST_F(InputTest, KeysOfBothKeyboardsInOnePassAreAllTakenCallersFirst) {
  Remote();
  t.keyboard.Press("a");
  t.comm.Type("b");
  t.keyboard.Press("\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "ba");
  EXPECT_EQ(t.screen.RowText(1).substr(0, 2), "ba");
}

TEST_F(InputTest, AnEnterOfTheCallerLeavesTheConsolesKeyOfThatPassToTheNextQuestion) {
  Remote();
  t.comm.Type("\r");
  t.keyboard.Press("z");
  t.keyboard.Press("\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "z");
}

TEST_F(InputTest, CallersByteIsTakenBesideALocalExtendedKey) {
  Remote();
  t.keyboard.PressExtended(0x48);  // Up arrow, arriving with the caller's "b"
  t.comm.Type("b");
  t.comm.Type("\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "b");
  EXPECT_EQ(d.rec.TimeAdjustMinutes, -5);
}

TEST_F(InputTest, BothKeyboardsFeedOneLineInTheirOrder) {
  Remote();
  t.comm.Type("a");
  t.comm.Idle(500);
  t.keyboard.Idle(200);
  t.keyboard.Press("b");
  t.comm.Type("c\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "abc");
}

TEST_F(InputTest, LocalRunReadsTheKeyboardOnly) {
  Local();
  t.keyboard.Press("h");
  t.keyboard.Press("i");
  t.keyboard.Press("\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "hi");
  EXPECT_EQ(t.comm.sent, "");
}

TEST_F(InputTest, EscEndsOnlyTheChatLineAndOnlyFromTheSysop) {
  Remote();
  t.keyboard.Press("\x1b");
  t.comm.Type("x\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, "x") << "ESC outside the chat is ignored";

  d.ChatActive = 1;
  t.comm.Type("\x1b");
  t.comm.Type("y");
  t.comm.Idle(1000);
  t.keyboard.Idle(2000);
  t.keyboard.Press("\x1b");
  t.comm.sent.clear();
  Ask(0, 0);
  EXPECT_EQ(d.InputText, kEscStr) << "the caller's ESC did not end it, the sysop's did";
  EXPECT_EQ(t.comm.sent.find("\r\n"), std::string::npos);
}

// A line typed past column 80 breaks at its last blank.
class WrapTest : public InputTest {
 protected:
  std::string longWord = std::string(70, 'x');
  void SetUp() override {
    InputTest::SetUp();
    Remote();
    d.CurRow = 3;
    d.CurCol = 1;
  }
};

TEST_F(WrapTest, LastWordMovesToTheNextLine) {
  t.comm.Type(longWord + " helloabc");  // 79 characters bring the echo to column 80
  t.comm.Type("\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, longWord + " helloabc");
  EXPECT_EQ(t.screen.RowText(3), longWord + std::string(10, ' '));
  EXPECT_EQ(t.screen.RowText(4).substr(0, 9), "helloabc ");
}

TEST_F(WrapTest, BackspaceStepsBackOverTheBreak) {
  t.comm.Type(longWord + " helloabc");
  t.comm.Type(std::string(8, '\b'));
  // The cursor is now just after the blank on the row above.
  t.comm.Type("\b");  // removes the blank
  t.comm.Type("yz\r");
  Ask(0, 0);
  EXPECT_EQ(d.InputText, longWord + "yz");
  EXPECT_EQ(t.screen.RowText(3).substr(0, 72), longWord + "yz");
}

TEST_F(WrapTest, AChatLineIsFullAtItsLastColumnAndAPasteGetsNoMoreBack) {
  // Twenty wrapped lines of words, or one word longer than the line: either
  // way the line is full at column 80, and the keys after that ring the
  // bell once: a paste twice as long gets not a byte more back.
  struct Case {
    const char* name;
    std::string word;
    int rows;
    int last_row;
  };
  const Case cases[] = {
      {"twenty wrapped lines, then full", "word ", 22 * 16, 23},
      {"one word with no blank", "x", 20000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<size_t> back;
    for (int times : {1, 2}) {
      d.CurRow = 3;
      d.CurCol = 1;
      t.comm.sent.clear();
      std::string typed;
      for (int i = 0; i < c.rows * times; ++i) typed += c.word;
      t.comm.Type(typed + "\r");
      Ask(0, 0);
      EXPECT_EQ(d.CurRow, c.last_row);
      ASSERT_LT(d.InputText.size(), typed.size());
      EXPECT_EQ(typed.substr(0, d.InputText.size()), d.InputText);
      EXPECT_EQ(Count(t.comm.sent, kBell), 1);
      back.push_back(t.comm.sent.size());
    }
    EXPECT_EQ(back[0], back[1]);
  }
}

TEST_F(InputTest, WaitsInsteadOfSpinning) {
  Remote();
  t.comm.Idle(60000);
  t.comm.Type("\r");
  Ask(0, 0);
  // Asleep until something is due: the two half-minutes of the clock and the
  // first port-refresh window, not once a second nor once per pass of a spin.
  EXPECT_LE(t.waiter.waits, 4);
  EXPECT_GE(t.waiter.waits, 3);
}

TEST_F(InputTest, StatusLineIsRefreshedOncePerHalfMinute) {
  Remote();
  d.rec.TimeLeftAtEntry = 60;
  t.clock.SetTime(12, 0, 1);
  d.StartSecondOfMinute = 1;
  t.comm.Idle(59000);  // through 12:00:30 and 12:01:00
  t.comm.Type("\r");
  Ask(0, 0);
  EXPECT_EQ(t.screen.RowText(25).substr(74, 5), "12:01");
  EXPECT_EQ(t.screen.RowText(25).substr(70, 3), " 59");
}

TEST_F(InputTest, KeyCodeOfAndSecondsOfDay) {
  EXPECT_EQ(KeyCodeOf(""), 0);
  EXPECT_EQ(KeyCodeOf("\r"), 13);
  EXPECT_EQ(KeyCodeOf(std::string("\0\x48", 2)), 0x4800);
  t.clock.SetTime(13, 2, 3);
  EXPECT_EQ(SecondsOfDay(d), 13 * 3600 + 2 * 60 + 3);
}

TEST(CallerEscapeTest, SequencesSplitAnywhereAreSwallowedWhole) {
  const std::string bytes = "\x1b[12;40Ra\x1bOPb\x1b" "c";
  std::string kept;
  int16_t state = kEscNone;
  for (char c : bytes) {
    if (!SwallowCallerByte(state, uint8_t(c))) kept.push_back(c);
  }
  EXPECT_EQ(kept, "abc");
}

// The waits of a send the caller's line does not take: a pass of the input
// loop without the caller's keys.
TEST_F(InputTest, WhileASendWaitsTheWatchesAndConsoleKeysAct) {
  struct Case {
    const char* name;
    std::string key;       // pressed on the console, "" for none
    int64_t idleBeforeMs;  // how long the caller has been silent already
    std::optional<int> end;
    const char* sentText;  // what reaches the caller's output, or ""
  };
  const std::string kF5("\0\x3F", 2), kF8("\0\x42", 2), kUp("\0\x48", 2);
  const Case cases[] = {
      {"silent for 301 s: the keyboard time-out", "", 301000, 0, "Keyboard timeout"},
      {"F8 sends the caller back", kF8, 0, 0, "Thank you for using"},
      {"Up takes five minutes", kUp, 0, std::nullopt, ""},
      {"F5 would open a shell over a stuck caller: ignored", kF5, 0, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remote();
    t.comm.sent.clear();
    d.rec.TimeAdjustMinutes = 0;
    d.LastKeyMono = t.clock.MonotonicMs() - c.idleBeforeMs;
    if (!c.key.empty()) t.keyboard.Press(c.key);
    int64_t before = t.clock.MonotonicMs();
    EXPECT_EQ(t.Run([&] { WaitForCallerLine(d); }), c.end);
    if (*c.sentText) {
      EXPECT_NE(t.comm.sent.find(c.sentText), std::string::npos);
    }
    EXPECT_EQ(d.rec.TimeAdjustMinutes, c.key == kUp ? -5 : 0);
    EXPECT_EQ(t.shell.runs, 0);
    if (!c.key.empty() && !c.end) {
      EXPECT_EQ(t.clock.MonotonicMs(), before) << "a key does not wait: more may follow";
    }
  }
}

TEST_F(InputTest, WhileASendWaitsTheDoorSleepsToTheNextThingDue) {
  Remote();
  t.clock.SetTime(12, 0, 10);
  int64_t before = t.clock.MonotonicMs();
  WaitForCallerLine(d);
  EXPECT_EQ(t.clock.MonotonicMs() - before, 20000) << "the status line's half-minute";
  EXPECT_EQ(t.waiter.waits, 1);
}

TEST_F(InputTest, AnIdleQuestionSleepsUntilTheNextThingDue) {
  // From 12:00:05: the clock's half-minutes at 25, 55, 85 and 115 s, the
  // port-refresh windows at 50 and 110 s of idle time, the question's own
  // time-out, and the caller's Enter at 130 s.
  struct Case {
    const char* name;
    int timeout;
    std::vector<int64_t> wakes;  // seconds after the question was asked
  };
  const Case cases[] = {
      {"no time-out", 0, {25, 50, 55, 85, 110, 115, 130}},
      {"its own 60 s", 60, {25, 50, 55, 61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor fresh;
    fresh.MakeRemote();
    Door& door = fresh.door;
    door.rec.TimeLeftAtEntry = door.rec.TimeLeft = 60;
    fresh.clock.SetTime(12, 0, 5);
    fresh.comm.Idle(130000);
    fresh.comm.Type("\r");
    int64_t asked = fresh.clock.MonotonicMs();
    fresh.Run([&] { GetInput(door, 0, c.timeout, 11, 0, 0, "", 7, 0, 0, 0, 1); });
    std::vector<int64_t> wakes;
    for (int64_t at : fresh.waiter.woke_at) wakes.push_back((at - asked) / 1000);
    EXPECT_EQ(wakes, c.wakes);
  }
}

}  // namespace
}  // namespace gatewright
