// Ask: a question by name, its end told apart without a magic text.
#include <string>

#include "framework/ask.h"
#include "framework/framework_fixture.h"

namespace gatewright {
namespace {

using AskTest = FrameworkTest;

TEST_F(AskTest, TheEndIsToldApartFromTheTextTyped) {
  struct Case {
    const char* name;
    std::string typed;  // after 1 s; "" types nothing
    int timeoutSecs;
    bool backOut;
    Answer::End end;
    std::string text;
  };
  // The last three cases all give the text "", so only the end tells an empty answer from a
  // time-out or a backspace out of the field.
  const Case cases[] = {
      {"an answer", "blue\r", 60, false, Answer::End::kAnswered, "blue"},
      {"an answer of -1 is an answer", "-1\r", 60, false, Answer::End::kAnswered, "-1"},
      {"an empty answer", "\r", 60, false, Answer::End::kAnswered, ""},
      {"the question's time-out", "", 60, false, Answer::End::kTimedOut, ""},
      {"a backspace out of the field", "\b", 60, true, Answer::End::kBackedOut, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one door and one script, so keys or flags left by one case would otherwise
    // leak into the next.
    t.comm.script.Clear();
    d.EnterOwedToAnswer = false;
    d.AskedAfterTimeOut = false;
    Remote();
    d.rec.TimeLeftAtEntry = 999;
    t.comm.Idle(1000);
    if (!c.typed.empty()) t.comm.Type(c.typed);
    Answer a;
    const auto ended = t.Run([&] {
      a = gatewright::Ask(d, {.prompt = "Colour? ", .maxLen = 10, .timeoutSecs = c.timeoutSecs,
                            .edit = {.backOut = c.backOut}});
    });
    // nullopt means Ask returned instead of ending the program through DoorEnd, so even the
    // 60-second time-out comes back as an Answer.
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(a.end, c.end);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.Answered(), c.end == Answer::End::kAnswered);
  }
}

TEST_F(AskTest, TheStyleIsGetInputsPromptAndEcho) {
  Remote();
  t.comm.Type("ok\r");
  const Answer a = gatewright::Ask(d, {.prompt = "Name: ", .echo = false});
  EXPECT_EQ(a.text, "ok");
  EXPECT_NE(t.comm.sent.find("Name: "), std::string::npos);
  // The prompt is in the same sent text but does not contain "ok", so a match here could not come
  // from it.
  EXPECT_EQ(t.comm.sent.find("ok"), std::string::npos) << "no echo";
}

}  // namespace
}  // namespace gatewright
