#include "order_fixture.h"

namespace tallimar {
namespace {

using HolderStepsTest = OrderTest;

TEST_F(HolderStepsTest, NameIsUpperCasedAndAskedUntilNotEmpty) {
  Type("\r");  // empty: asked again
  Type("ada q. public\r");
  StepResult r = RunStep(NameStep);
  EXPECT_EQ(r.next, Step::kPhone);
  EXPECT_EQ(o().HolderName, "ADA Q. PUBLIC");
  EXPECT_EQ(Cells(6, 45, 14), "ADA Q. PUBLIC ");
  EXPECT_EQ(SentCount("Please enter your name as it appears on the card:"), 2);
}

TEST_F(HolderStepsTest, APasteOfEmptyLinesAsksTheNameOnceMore) {
  Type(std::string(5000, '\r'));  // one paste: the rest goes with the first empty line
  Type("ada\r");
  StepResult r = RunStep(NameStep);
  EXPECT_EQ(r.next, Step::kPhone);
  EXPECT_EQ(o().HolderName, "ADA");
  EXPECT_EQ(SentCount("Please enter your name as it appears on the card:"), 2);
}

TEST_F(HolderStepsTest, TimedOutNameIsStoredAsTyped) {
  Silent(385);
  EXPECT_EQ(RunStep(NameStep).next, Step::kPhone);
  EXPECT_EQ(o().HolderName, "-1");
}

TEST_F(HolderStepsTest, PhoneInThreePartsUnderItsMask) {
  // Empty exchange: all again. The first Enter is the full area code's own.
  for (const char* p : {"555", "\r\r", "0100"}) Type(p);
  for (const char* p : {"555", "123", "0100"}) Type(p);
  StepResult r = RunStep(PhoneStep);
  EXPECT_EQ(r.next, Step::kAddress);
  EXPECT_EQ(o().Phone, "(555)123-0100");
  EXPECT_EQ(Cells(7, 61, 14), "(555)123-0100 ");
  EXPECT_EQ(Cells(19, 5, 14), "(XXX) XXX-XXXX");
  EXPECT_EQ(Cells(20, 5, 14), "(555) 123-0100");
  EXPECT_EQ(SentCount("Please enter your Phone number in case of a problem:"), 2);
}

TEST(HolderSteps, PhoneSeparatorsTypedByHabitArePassedOver) {
  for (const char* typed :
       {"555-123-4567", "(555) 123-4567", "555.123.4567", "555 123 4567", "(555)-123--4567",
        "+1 555 123 4567", "1-555-123-4567", "1 (555) 123-4567", "+15551234567"}) {
    SCOPED_TRACE(typed);
    OrderRig rig;
    // The address follows in the same burst: none of the number may reach
    // the street, nor its Enter answer it.
    rig.Type(std::string(typed) + "\r1 main st\rrome\rny\r13440\rusa\r");
    ASSERT_EQ(rig.RunStep(PhoneStep).next, Step::kAddress);
    EXPECT_EQ(rig.o().Phone, "(555)123-4567");
    EXPECT_EQ(rig.Cells(7, 61, 14), "(555)123-4567 ");
    EXPECT_EQ(rig.Cells(20, 5, 15), "(555) 123-4567 ");
    EXPECT_EQ(rig.SentCount("Please enter your Phone number in case of a problem:"), 1);
    ASSERT_EQ(rig.RunStep(AddressStep).next, Step::kReview);
    EXPECT_EQ(rig.o().Street, "1 MAIN ST");
    EXPECT_EQ(rig.o().Country, "USA");
  }
}

TEST_F(HolderStepsTest, APhoneWithDigitsPastItsMaskIsRefusedAndNeverReachesTheStreet) {
  Type("+44 20 7946 0958\r1 main st\r");  // all of it dropped with the refusal
  Type("555 123 4567\r");
  for (const char* a : {"2 elm st\r", "rome\r", "ny\r", "13440\r", "usa\r"}) Type(a);
  ASSERT_EQ(RunStep(PhoneStep).next, Step::kAddress);
  EXPECT_EQ(o().Phone, "(555)123-4567");
  EXPECT_EQ(SentCount("The phone number has more digits than (XXX) XXX-XXXX."), 1);
  EXPECT_EQ(Cells(21, 1, 60), std::string(60, ' ')) << "the refusal taken away";
  ASSERT_EQ(RunStep(AddressStep).next, Step::kReview);
  EXPECT_EQ(o().Street, "2 ELM ST");
  EXPECT_EQ(SentCount("Please enter your Street Address:"), 1);
}

TEST_F(HolderStepsTest, AnEmptyPhonePartIsAskedAgainWithALine) {
  for (const char* p : {"555", "\r\r", "0100", "555", "123", "0100"}) Type(p);
  ASSERT_EQ(RunStep(PhoneStep).next, Step::kAddress);
  const std::string sent = t.comm.sent;
  const size_t line = sent.find("Please type the phone number.");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(SentCount("Please type the phone number."), 1);
  EXPECT_LT(line, sent.rfind("Please enter your Phone number in case of a problem:"));
  EXPECT_EQ(o().Phone, "(555)123-0100");
}

TEST_F(HolderStepsTest, PhoneInACorrectionReturnsToTheReview) {
  od.os.Correcting = "y";
  for (const char* p : {"555", "123", "0100"}) Type(p);
  EXPECT_EQ(RunStep(PhoneStep).next, Step::kReview);
}

TEST_F(HolderStepsTest, CityOfElevenCharacters) {
  for (const char* a : {"1 main st\r", "springfield\r", "il\r", "62701-ab\r", "usa\r"}) Type(a);
  StepResult r = RunStep(AddressStep);
  EXPECT_EQ(r.next, Step::kReview);
  EXPECT_EQ(o().Street, "1 MAIN ST");
  EXPECT_EQ(o().City, "SPRINGFIELD");
  EXPECT_EQ(o().State, "IL");
  EXPECT_EQ(o().Zip, "62701-ab");  // the zip keeps its case
  EXPECT_EQ(o().Country, "USA");
  // While typed, the state stands at column 63 and the zip at 66.
  EXPECT_EQ(Cells(10, 50), "SPRINGFIELD, IL 62701-ab" + std::string(7, ' '));
  EXPECT_EQ(Cells(9, 50, 10), "1 MAIN ST ");
  EXPECT_EQ(Cells(11, 50, 4), "USA ");
}

TEST_F(HolderStepsTest, AnAnswerLongerThanItsFieldEndsOnlyWithItsEnter) {
  // 44 characters: the four past the field ring the bell once and go.
  Type("1234 North Springfield Avenue Apartment 56B\r");
  for (const char* a : {"springfield\r", "il\r", "62701\r", "usa\r"}) Type(a);
  ASSERT_EQ(RunStep(AddressStep).next, Step::kReview);
  EXPECT_EQ(o().Street, "1234 NORTH SPRINGFIELD AVENUE APARTMENT ");  // 40
  EXPECT_EQ(o().City, "SPRINGFIELD");
  EXPECT_EQ(o().State, "IL");
  EXPECT_EQ(o().Country, "USA");
  EXPECT_EQ(SentCount("Please enter your City:"), 1);
  EXPECT_EQ(SentCount("\a"), 1);
}

TEST_F(HolderStepsTest, EmptyAddressFieldAskedAgain) {
  for (const char* a : {"1 main st\r", "\r", "rome\r", "\r", "ny\r", "13440\r", "\r", "usa\r"}) {
    Type(a);
  }
  ASSERT_EQ(RunStep(AddressStep).next, Step::kReview);
  EXPECT_EQ(o().City, "ROME");
  EXPECT_EQ(SentCount("Please enter your City:"), 2);
  EXPECT_EQ(SentCount("Please enter your State:"), 2);
  EXPECT_EQ(SentCount("Please enter your Country:"), 2);
}

// A correction after the form was drawn with other values: each corrected
// row is drawn again whole, with no rest of a longer old value, and a longer
// new value keeps its text where the old one's later fields stood.
TEST(HolderSteps, CorrectionsRedrawTheirRowsWhole) {
  struct Cell {
    int row, col;
    std::string text;
  };
  struct Ran {
    Step (*step)(OrderDoor&);
    Step next;
  };
  struct Case {
    const char* what;
    void (*drawn)(Order&);    // the values the form was drawn with
    std::vector<Cell> before;  // how the form shows them
    std::vector<const char*> typed;
    std::vector<Ran> steps;
    std::vector<Cell> after;
  };
  const Case cases[] = {
      {"a shorter city leaves row 10 clean",
       [](Order& o) {
         o.Street = "1 MAIN STREET";
         o.City = "SPRINGFIELD";
         o.State = "IL";
         o.Zip = "62701";
         o.Country = "UNITED STATES";
       },
       {{10, 50, "SPRINGFIELD,  IL 62701" + std::string(9, ' ')}},
       {"2 elm st\r", "rome\r", "ny\r", "13440\r", "usa\r"},
       {{AddressStep, Step::kReview}},
       {{9, 50, "2 ELM ST" + std::string(23, ' ')},
        {10, 50, "ROME, NY 13440" + std::string(17, ' ')},
        {11, 50, "USA" + std::string(28, ' ')}}},
      // The new city covers the old state's place, which must not be blanked
      // over the new text.
      {"a longer city keeps its text",
       [](Order& o) {
         o.City = "ROME";
         o.State = "NY";
         o.Zip = "13440";
       },
       {},
       {"x\r", "springfield\r", "il\r", "62701\r", "usa\r"},
       {{AddressStep, Step::kReview}},
       {{10, 50, "SPRINGFIELD, IL 62701" + std::string(10, ' ')}}},
      {"a shorter name and phone leave no rest",
       [](Order& o) {
         o.HolderName = "ALEXANDRA QUINTESSENTIAL";
         o.Phone = "(555)123-0100";
       },
       {},
       {"al\r", "5\r", "2\r", "3\r"},
       {{NameStep, Step::kPhone}, {PhoneStep, Step::kReview}},
       {{6, 45, "AL" + std::string(34, ' ')}, {7, 61, "(5)2-3" + std::string(14, ' ')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrderRig rig;
    c.drawn(rig.o());
    ASSERT_EQ(rig.RunStep(FormStep).next, Step::kNumber);
    for (const Cell& cell : c.before) ASSERT_EQ(rig.Cells(cell.row, cell.col), cell.text);
    rig.od.os.Correcting = "y";
    for (const char* typed : c.typed) rig.Type(typed);
    for (const Ran& ran : c.steps) ASSERT_EQ(rig.RunStep(ran.step).next, ran.next);
    for (const Cell& cell : c.after) EXPECT_EQ(rig.Cells(cell.row, cell.col), cell.text);
  }
}

}  // namespace
}  // namespace tallimar
