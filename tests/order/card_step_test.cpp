#include "display/local_utils.h"
#include "order_fixture.h"

namespace tallimar {
using namespace gatewright;
namespace {

using CardStepTest = OrderTest;

struct CardCase {
  const char* name;
  const char* offered[4];  // VISA, MasterCard, AmEx/Optima, JCB settings
  std::vector<const char*> answers;
  const char* cardType;
  const char* mask;
  int groups[4];
  const char* prefix;
};

TEST(CardStep, ChoiceSetsTheCardsLayout) {
  const CardCase cases[] = {
      {"VISA 13",
       {"Y", "Y", "Y", "Y"},
       {"Y", "V", "13"},
       "VISA",
       "(XXXX-XXX-XXX-XXX)",
       {4, 3, 3, 3},
       "4"},
      {"lower-case keys, VISA 16",
       {"Y", "Y", "Y", "Y"},
       {"y", "v", "16"},
       "VISA",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "4"},
      {"VISA length asked until 13 or 16",
       {"Y", "Y", "Y", "Y"},
       {"Y", "V", "15", "x\r", "16"},
       "VISA",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "4"},
      {"MasterCard",
       {"Y", "Y", "Y", "Y"},
       {"Y", "m"},
       "MasterCard",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "5"},
      {"AmEx/Optima",
       {"Y", "Y", "Y", "Y"},
       {"Y", "A"},
       "AmEx/Optima",
       "(XXXX-XXXXXX-XXXXX)",
       {4, 6, 5, 0},
       ""},
      {"only JCB offered",
       {"N", "", "Y ", "Y"},
       {"Y", "v", "V", "A", "M", "j"},
       "JCB",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "35"},
      {"a lower-case y offers no card",
       {"y", "Y", "Y", "Y"},
       {"Y", "V", "M"},
       "MasterCard",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "5"},
      {"ready question repeats",
       {"Y", "Y", "Y", "Y"},
       {"x", "\r", "Y", "J"},
       "JCB",
       "(XXXX-XXXX-XXXX-XXXX)",
       {4, 4, 4, 4},
       "35"},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    rig.Offer(c.offered[0], c.offered[1], c.offered[2], c.offered[3]);
    for (const char* a : c.answers) rig.Type(a);
    StepResult r = rig.RunStep(CardStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, Step::kItem);
    const Order& o = rig.o();
    EXPECT_EQ(o.CardType, c.cardType);
    EXPECT_EQ(o.CardMask, c.mask);
    EXPECT_EQ(o.GroupLen1, c.groups[0]);
    EXPECT_EQ(o.GroupLen2, c.groups[1]);
    EXPECT_EQ(o.GroupLen3, c.groups[2]);
    EXPECT_EQ(o.GroupLen4, c.groups[3]);
    EXPECT_EQ(o.CardPrefix, c.prefix);
  }
}

TEST_F(CardStepTest, MenuShowsOnlyOfferedCardsAtColumn51) {
  Offer("Y", "n", "", "Y");
  Type("Y");
  Type("J");
  ASSERT_FALSE(RunStep(CardStep).exitCode);
  EXPECT_EQ(Cells(15, 51, 8), "V \xaf VISA");
  EXPECT_EQ(Cells(16, 51), std::string(30, ' '));
  EXPECT_EQ(Cells(17, 51), std::string(30, ' '));
  EXPECT_EQ(Cells(18, 51, 12), "J \xaf JCB Card");
  EXPECT_EQ(Cells(20, 51, 21), "Q \xaf Quit this process");
  EXPECT_NE(t.comm.sent.find("Do you have your Credit Card ready? "), std::string::npos);
  EXPECT_NE(t.comm.sent.find("Which Credit Card do you wish to use? "), std::string::npos);
}

TEST_F(CardStepTest, APasteCostsOneRedrawAndTheAnswerTypedNextIsKept) {
  Offer("Y", "n", "", "Y");
  Type(std::string(5000, 'x'));  // one arrival: a paste
  Type("Y");
  Type(std::string(5000, 'x'));
  Type("J");
  ASSERT_FALSE(RunStep(CardStep).exitCode);
  EXPECT_EQ(o().CardType, "JCB");
  EXPECT_EQ(SentCount("Do you have your Credit Card ready? "), 2);
  EXPECT_EQ(SentCount("Which Credit Card do you wish to use? "), 2);
  EXPECT_LT(t.comm.sent.size(), 10000u);
}

TEST_F(CardStepTest, NoCardOfferedLeavesOnlyQuit) {
  Offer("", "N", "y", "Y ");
  Type("Y");
  for (const char* k : {"V", "M", "A", "J", "x"}) Type(k);
  Type("q");
  const int64_t before = t.clock.MonotonicMs();
  StepResult r = RunStep(CardStep);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(o().CardType, "");
  EXPECT_EQ(Cells(19, 4, 28), " Returning to the Main Menu.");
  EXPECT_GE(t.clock.MonotonicMs() - before, 5000);
  EXPECT_TRUE(WroteBack());
}

TEST_F(CardStepTest, AKeyEndsThePauseAfterQuitAndIsTaken) {
  Type("Y");
  Type("Q");
  const int64_t before = t.clock.MonotonicMs();
  t.comm.Idle(700);
  Type("\x1b[A");  // an arrow key: none of it is left for the board
  StepResult r = RunStep(CardStep);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(t.clock.MonotonicMs() - before, 700);
  EXPECT_FALSE(t.comm.script.TextWaiting());
  EXPECT_TRUE(WroteBack());
}

TEST_F(CardStepTest, AVisaLengthOtherThan13Or16IsAskedAgainWithALine) {
  od.os.IntroScreen[20] = "intro row 21";
  for (const char* k : {"Y", "V", "15", "16"}) Type(k);
  ASSERT_FALSE(RunStep(CardStep).exitCode);
  EXPECT_EQ(o().GroupLen2, 4);
  const std::string& sent = t.comm.sent;
  const size_t line = sent.find("Please type 13 or 16.");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(SentCount("Please type 13 or 16."), 1);
  EXPECT_GT(sent.find("Does your VISA # have 13 or 16 digits? ", line), line);
  // Taken away once the length is in: the screen's own row comes back.
  EXPECT_NE(Cells(21, 1, 80).find("intro row 21"), std::string::npos);
  EXPECT_EQ(Cells(21, 1, 80).find("Please type"), std::string::npos);
}

TEST_F(CardStepTest, NotReadyLeavesThroughTheDoorExit) {
  Type("n");
  StepResult r = RunStep(CardStep);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(WroteBack());
  EXPECT_EQ(t.comm.sent.find("Which Credit Card"), std::string::npos);
}

TEST_F(CardStepTest, FirstQuestionsTimeOutAfter180Seconds) {
  Silent(185);  // ready question: "-1", asked again
  Type("Y");
  Silent(185);  // card question
  Type("V");
  Silent(185);  // VISA length
  Type("13");
  const int64_t before = t.clock.MonotonicMs();
  StepResult r = RunStep(CardStep);
  ASSERT_FALSE(r.exitCode);
  EXPECT_EQ(o().GroupLen2, 3);
  EXPECT_GE(t.clock.MonotonicMs() - before, 3 * 180000);
  EXPECT_EQ(SentCount("Do you have your Credit Card ready? "), 2);
  EXPECT_EQ(SentCount("Does your VISA # have 13 or 16 digits? "), 2);
}

TEST_F(CardStepTest, AmexAfterVisaKeepsTheVisaPrefix) {
  ChooseVisa16();
  od.os.Correcting = "y";
  Type("Y");
  Type("A");
  StepResult r = RunStep(CardStep);
  EXPECT_EQ(r.next, Step::kForm);  // a correction redraws the form next
  EXPECT_EQ(o().CardType, "AmEx/Optima");
  EXPECT_EQ(o().CardPrefix, "4");
  EXPECT_EQ(o().AmexPrefix1, "34");
  EXPECT_EQ(o().AmexPrefix2, "37");
  EXPECT_EQ(o().GroupLen4, 0);
}

}  // namespace
}  // namespace tallimar
