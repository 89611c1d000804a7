#include "order/form_values.h"
#include "order_fixture.h"

namespace tallimar {
namespace {

using ExpiryStepTest = OrderTest;

// Today is 12-22-2026: the current month compares as 2612.
TEST(ExpiryRefused, ComparesWithTheCurrentMonth) {
  struct Case {
    const char* month;
    const char* year;
    const char* card;
    bool refused;
  };
  const Case cases[] = {
      {"12", "28", "VISA", false},  // later year
      {"12", "26", "VISA", false},  // this month still valid
      {"12", "26", "JCB", false},
      {"12", "26", "AmEx/Optima", false},
      {"12", "26", "MasterCard", true},  // a MasterCard expires in its own month
      {"01", "27", "MasterCard", false},
      {"11", "26", "VISA", true},  // last month
      {"12", "25", "VISA", true},
      {"13", "28", "VISA", true},   // no such month
      {"00", "28", "VISA", false},  // only months above 12 are refused
      {"1", "28", "VISA", false},   // month and year compare as numbers
      {"1", "26", "VISA", true},
      {"9", "27", "VISA", false},
      {"-1", "28", "VISA", true},   // a timed-out month
      {"12", "5", "VISA", true},    // one-digit year: 05, before 26
      {"12", "05", "VISA", true},
      {"12", "-1", "VISA", true},  // a timed-out year compares as 00
      {"12", "9", "VISA", true},
      {"12", "99", "VISA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.month) + "/" + c.year + " " + c.card);
    EXPECT_EQ(ExpiryRefused(c.month, c.year, c.card, "12-22-2026"), c.refused);
  }
}

TEST(ExpiryRefused, YearsBelowTenOrderAgainstEarlyYears) {
  EXPECT_FALSE(ExpiryRefused("06", "5", "VISA", "05-01-2005"));
  EXPECT_FALSE(ExpiryRefused("06", "05", "VISA", "05-01-2005"));
  EXPECT_TRUE(ExpiryRefused("04", "5", "VISA", "05-01-2005"));
  EXPECT_FALSE(ExpiryRefused("01", "10", "VISA", "05-01-2009"));
}

TEST(ExpiryStep, ValidDateKeepsTheTypedTexts) {
  struct Case {
    const char* month;
    const char* year;
    int todayYear;
    const char* text;
    const char* mmyy;
  };
  for (const Case& c :
       {Case{"12", "28", 2026, "12/28", "1228"}, Case{"00", "28", 2026, "00/28", "0028"},
        Case{"01", "9\r", 2008, "01/9", "019"}}) {
    SCOPED_TRACE(c.text);
    OrderRig rig;
    rig.ChooseVisa16();
    rig.t.clock.SetDate(12, 22, c.todayYear);
    rig.Type(c.month);
    rig.Type(c.year);
    StepResult r = rig.RunStep(ExpiryStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, Step::kName);
    EXPECT_EQ(rig.o().ExpiryText, c.text);
    EXPECT_EQ(rig.o().ExpiryMMYY, c.mmyy);
    EXPECT_EQ(rig.Cells(13, 26, 7), (std::string(c.text) + "   ").substr(0, 7));
  }
}

TEST(ExpiryStep, AMonthOfOneDigitEndsAtItsSeparatorOrEnter) {
  for (const char* typed : {"1/29", "1 29\r", "1\r29", "1-29", "1.29", "01/29", "0129", " 1/29"}) {
    SCOPED_TRACE(typed);
    OrderRig rig;
    rig.ChooseVisa16();
    rig.t.clock.SetDate(12, 22, 2026);
    rig.Type(typed);
    rig.Type("SMITH\r");  // the next question's answer, if any of it were left
    StepResult r = rig.RunStep(ExpiryStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, Step::kName);
    EXPECT_EQ(rig.o().ExpiryText, "01/29");
    EXPECT_EQ(rig.o().ExpiryMMYY, "0129");
    EXPECT_EQ(rig.Cells(13, 26, 7), "01/29  ");
    EXPECT_EQ(rig.SentCount("Was your expiration date entered in error?"), 0);
  }
}

TEST_F(ExpiryStepTest, ExpiredDateAskedAgainAfterY) {
  o().CardType = "MasterCard";
  Type("12");
  Type("26");  // expired for a MasterCard
  Type("x");   // neither Y nor N: the question again
  Type("y");
  Type("01");
  Type("27");
  StepResult r = RunStep(ExpiryStep);
  ASSERT_FALSE(r.exitCode);
  EXPECT_EQ(o().ExpiryText, "01/27");
  EXPECT_EQ(SentCount("Was your expiration date entered in error?"), 2);
  EXPECT_EQ(SentCount("Please enter your expiration date (MM/YY):"), 2);
  EXPECT_EQ(Cells(13, 26, 8), "01/27   ");  // the mark is gone
}

TEST_F(ExpiryStepTest, ExpiredMarkBlinksOnTheForm) {
  ChooseVisa16();
  Type("13");
  Type("28");
  Type("N");
  StepResult r = RunStep(ExpiryStep);
  EXPECT_EQ(Cells(13, 26, 7), "EXPIRED");
  EXPECT_EQ(o().ExpiryText, kExpiredMark);
  EXPECT_EQ(o().ExpiryMMYY, "1328");
  // The mark is light green (10) and blinks.
  EXPECT_EQ(d.screen.At(13, 26).attr, 0x8A);
  // "N" ends the program at once: nothing written back.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(WroteBack());
}

TEST_F(ExpiryStepTest, CorrectionReturnsToTheReview) {
  ChooseVisa16();
  od.os.Correcting = "y";
  Type("12");
  Type("28");
  EXPECT_EQ(RunStep(ExpiryStep).next, Step::kReview);
}

}  // namespace
}  // namespace tallimar
