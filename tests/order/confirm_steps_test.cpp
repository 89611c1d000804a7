#include "order_fixture.h"

namespace tallimar {
namespace {

using ConfirmStepsTest = OrderTest;

TEST(ConfirmSteps, AffirmationNamesTheBoardWithinTheDialogueArea) {
  const std::string long_name(30, 'L');
  const std::string huge_name(70, 'H');
  struct Case {
    std::string merchant, first, second;
  };
  const Case cases[] = {
      {"Harbor Lights BBS", "Do you understand that this charge will show up on",
       "your credit card as a charge from Harbor Lights BBS?"},
      {std::string(20, 'T'), "Do you understand that this charge will show up on",
       "your credit card as a charge from " + std::string(20, 'T') + "?"},
      {long_name, "Do you understand your card will show a charge from", long_name + "?"},
      {huge_name, "Do you understand your card will show a charge from",
       huge_name.substr(0, 54) + "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merchant);
    auto [first, second] = AffirmLines(c.merchant);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_LE(first.size(), 55u);
    EXPECT_LE(second.size(), 55u);
  }
}

TEST(ConfirmSteps, AnswersLeadOn) {
  struct Case {
    const char* name;
    Step (*step)(OrderDoor&);
    std::vector<const char*> answers;
    Step next;
    const char* question;  // shown once per answer
  };
  const Case cases[] = {
      {"affirm",
       AffirmStep,
       {"n", "x", "y"},
       Step::kProcess,
       "your credit card as a charge from Harbor Lights BBS?"},
      {"process", ProcessStep, {"x", "p"}, Step::kRecord, "Do you want me to process this charge?"},
      {"change", ProcessStep, {"c"}, Step::kReview, "Do you want me to process this charge?"},
      {"abort", ProcessStep, {"a"}, Step::kAbort, "Do you want me to process this charge?"},
      {"abort refused",
       AbortStep,
       {"x", "n"},
       Step::kProcess,
       "Do you really want abort this charge?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    for (const char* a : c.answers) rig.Type(a);
    StepResult r = rig.RunStep(c.step);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, c.next);
    EXPECT_EQ(rig.SentCount(c.question), static_cast<int>(c.answers.size()));
  }
}

TEST_F(ConfirmStepsTest, ProcessQuestionShowsItsKeys) {
  Type("p");
  ASSERT_EQ(RunStep(ProcessStep).next, Step::kRecord);
  EXPECT_EQ(Cells(18, 5, 49), "Do you want me to process this charge? Press P to");
  EXPECT_EQ(Cells(19, 5, 47), "process, C to make more changes, or A to abort.");
  // The key letters blink in yellow.
  EXPECT_EQ(d.screen.At(18, 50).attr, 0x8E);
}

TEST_F(ConfirmStepsTest, ConfirmedAbortEndsAtOnceWithNothingRecorded) {
  Type("y");
  StepResult r = RunStep(AbortStep);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(WroteBack());
  EXPECT_FALSE(t.files.Has("BBSTALLY.TLY"));
  EXPECT_FALSE(t.files.Has("lastcall.tly"));
}

}  // namespace
}  // namespace tallimar
