#include "order_fixture.h"

namespace tallimar {
namespace {

using ConfirmStepsTest = OrderTest;

TEST(ConfirmSteps, AnswersLeadOn) {
  struct Case {
    const char* name;
    Step (*step)(Door&);
    std::vector<const char*> answers;
    Step next;
    const char* question;  // shown once per answer
  };
  const Case cases[] = {
      {"affirm",
       AffirmStep,
       {"n", "x", "y"},
       Step::kProcess,
       "your credit card as a charge from Corvanth BBS?"},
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
