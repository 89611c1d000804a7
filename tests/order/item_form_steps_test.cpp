#include "order_fixture.h"

namespace tallimar {
namespace {

using ItemStepTest = OrderTest;
using FormStepTest = OrderTest;

TEST_F(ItemStepTest, ListLinesStartAtRowEight) {
  t.files.Put("subscrib.lst",
              "3\r\nBronze\r\n1 month\r\n60 min\r\n2 MB\r\n-\r\n$5.00\r\n"
              "Silver\r\n6 months\r\n90 min\r\n5 MB\r\nChat\r\n29.95\r\n"
              "Gold\r\n1 year\r\n120 min\r\n10 MB\r\nChat+Mail\r\n$45.00\r\n");
  Type("3\r");
  StepResult r = RunStep(ItemStep);
  EXPECT_EQ(r.next, Step::kForm);
  EXPECT_EQ(Cells(8, 6, 70),
            " 1   Bronze        1 month    60 min     2 MB       -            $5.00");
  EXPECT_EQ(Cells(9, 6, 70),
            " 2   Silver        6 months   90 min     5 MB       Chat         29.95");
  EXPECT_EQ(Cells(10, 6, 70),
            " 3   Gold          1 year     120 min    10 MB      Chat+Mail   $45.00");
  EXPECT_EQ(Cells(11, 6), std::string(75, ' '));
  EXPECT_EQ(o().ItemChoice, 3);
  EXPECT_EQ(o().OrderItem, "Gold        ");
  EXPECT_EQ(od.os.items[1].ItemPrice, "  29.95");
}

TEST(ItemStep, ChoiceAnswers) {
  struct Case {
    const char* name;
    int items;
    std::vector<const char*> answers;
    int choice;
  };
  const Case cases[] = {
      {"3 after Enter", 3, {"3\r"}, 3},
      {"03 at once", 3, {"03"}, 3},
      {"4 refused", 3, {"4\r", "0\r", "x\r", "2\r"}, 2},
      {"ten items", 10, {"10"}, 10},
      {"twelve announced, ten kept", 12, {"11", "10"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    rig.PutItems(c.items);
    for (const char* a : c.answers) rig.Type(a);
    StepResult r = rig.RunStep(ItemStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(rig.o().ItemChoice, c.choice);
  }
}

TEST_F(ItemStepTest, TenthItemLineBeginsWithTen) {
  PutItems(10);
  Type("1\r");
  ASSERT_EQ(RunStep(ItemStep).next, Step::kForm);
  EXPECT_EQ(Cells(17, 6, 12), " 10   Item 1");
}

TEST_F(ItemStepTest, TimedOutChoiceAsksAgain) {
  Silent(385);
  Type("1\r");
  ASSERT_EQ(RunStep(ItemStep).next, Step::kForm);
  EXPECT_EQ(o().ItemChoice, 1);
}

TEST_F(FormStepTest, ValuesAtTheirPlaces) {
  Order& x = o();
  x.CardType = "AmEx/Optima";
  x.HolderName = "ADA PUBLIC";
  x.Phone = "(555)123-0100";
  x.ItemChoice = 1;
  x.OrderItem = "Bronze      ";
  od.os.items = {Item{"Bronze      ", "", "", "", "", "  $5.00"}};
  x.CardNumber = "3712-345678-90123";
  x.ExpiryText = "12/28";
  x.Street = "1 MAIN ST";
  x.City = "SPRINGFIELD";
  x.State = "IL";
  x.Zip = "62701";
  x.Country = "USA";
  StepResult r = RunStep(FormStep);
  EXPECT_EQ(r.next, Step::kNumber);
  EXPECT_EQ(Cells(10, 15, 11), "AmEx/Optima");
  EXPECT_EQ(Cells(6, 45, 10), "ADA PUBLIC");
  EXPECT_EQ(Cells(7, 61, 13), "(555)123-0100");
  EXPECT_EQ(Cells(14, 49, 21), "Bronze          $5.00");
  EXPECT_EQ(Cells(13, 5, 26), "3712-345678-90123    12/28");
  EXPECT_EQ(Cells(9, 50, 9), "1 MAIN ST");
  // The form draws state and zip one column further right than their entry.
  EXPECT_EQ(Cells(10, 50, 23), "SPRINGFIELD,  IL 62701 ");
  EXPECT_EQ(Cells(11, 50, 3), "USA");
  EXPECT_EQ(d.screen.At(6, 45).attr, 0x03);  // values in cyan
}

TEST_F(FormStepTest, FirstPassShowsCardAndItemOnly) {
  o().CardType = "JCB";
  o().ItemChoice = 2;
  PutItems(2);
  Type("2\r");
  ASSERT_EQ(RunStep(ItemStep).next, Step::kForm);
  ASSERT_EQ(RunStep(FormStep).next, Step::kNumber);
  EXPECT_EQ(Cells(10, 15), "JCB" + std::string(63, ' '));
  EXPECT_EQ(Cells(14, 49), "Item 2" + std::string(10, ' ') + "$2.95" + std::string(11, ' '));
  EXPECT_EQ(Cells(6, 1), std::string(80, ' '));
}

TEST_F(FormStepTest, CorrectionGoesToTheReview) {
  od.os.Correcting = "y";
  EXPECT_EQ(RunStep(FormStep).next, Step::kReview);
}

}  // namespace
}  // namespace tallimar
