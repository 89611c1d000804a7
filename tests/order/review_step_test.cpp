#include "order_fixture.h"

namespace tallimar {
namespace {

using ReviewStepTest = OrderTest;

TEST(ReviewStep, AnswersAndBlocks) {
  struct Case {
    const char* name;
    std::vector<const char*> answers;
    Step next;
    const char* correcting;
  };
  const Case cases[] = {
      {"yes", {"y"}, Step::kAffirm, "n"},
      {"other keys ask again", {"x", "\r", "Y"}, Step::kAffirm, "n"},
      {"block 1", {"n", "1"}, Step::kCard, "y"},
      {"block 2", {"N", "2"}, Step::kNumber, "y"},
      {"block 3", {"n", "3"}, Step::kName, "y"},
      {"block 4", {"n", "4"}, Step::kAddress, "y"},
      {"block 5", {"n", "5"}, Step::kItem, "y"},
      {"no block 0, 6 or letters", {"n", "0", "6", "a", "\r", "2"}, Step::kNumber, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    for (const char* a : c.answers) rig.Type(a);
    StepResult r = rig.RunStep(ReviewStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, c.next);
    EXPECT_EQ(rig.od.os.Correcting, c.correcting);
  }
}

TEST_F(ReviewStepTest, OtherKeysKeepTheirQuestion) {
  Type("x");
  Type("n");
  Type("9");
  Type("3");
  ASSERT_EQ(RunStep(ReviewStep).next, Step::kName);
  EXPECT_NE(t.comm.sent.find("No."), std::string::npos);
  EXPECT_EQ(SentCount("Is all the information above correct? "), 1);
  EXPECT_EQ(SentCount("Enter the number of the block you want to correct:"), 2);
}

TEST_F(ReviewStepTest, TimedOutBlockQuestionAsksAgain) {
  Type("n");
  Silent(385);  // the block question times out: "-1" is no block
  Type("4");
  ASSERT_EQ(RunStep(ReviewStep).next, Step::kAddress);
  EXPECT_EQ(SentCount("Enter the number of the block you want to correct:"), 2);
}

}  // namespace
}  // namespace tallimar
