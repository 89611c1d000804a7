// Whole runs of the dialogue's states with a scripted caller.
#include "order_fixture.h"

namespace tallimar {
namespace {

class DialogueTest : public OrderTest {
 protected:
  void TypeAll(const std::vector<const char*>& answers) {
    for (const char* a : answers) Type(a);
  }
  // From the card menu up to the review: a VISA 16, item 2, every field.
  void TypeOrderUpToReview() {
    TypeAll({"Y", "V", "16", "2\r"});
    for (int pass = 0; pass < 2; ++pass) TypeAll({"4111", "1111", "2222", "3333"});
    TypeAll({"12", "28", "ada public\r", "555", "123", "0100"});
    TypeAll({"1 main st\r", "springfield\r", "il\r", "62701\r", "usa\r"});
  }
  std::optional<int> Run(Step first = Step::kCard) {
    return t.Run([&] { RunSteps(od, first); });
  }
  int Reads(const std::string& name) {
    int n = 0;
    for (const std::string& e : t.files.log) n += e == "read " + name;
    return n;
  }
};

TEST_F(DialogueTest, WholeOrderIsRecorded) {
  TypeOrderUpToReview();
  TypeAll({"y", "y", "p"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(WroteBack());
  EXPECT_EQ(t.files.Data("BBSTALLY.TLY"),
            "\"CORVANTH\",\"295\",\"4111111122223333\",\"(555)123-0100\",\"1228\","
            "\"ADA PUBLIC\",\"1 MAIN ST\",\"SPRINGFIELD\",\"IL\",\"62701\",\"USA\","
            "\"12-22-2026\"\r\n");
  std::string note = t.files.Data("lastcall.tly");
  EXPECT_NE(note.find("     Item Ordered & Price: Item 2         $2.95\r\n"), std::string::npos);
  EXPECT_NE(note.find("  Card Used, Number & Exp: VISA 4111-1111-2222-3333 12/28\r\n"),
            std::string::npos);
}

TEST_F(DialogueTest, AnOrderTypedAheadWaitsForItsQuestions) {
  // "y y a" in one burst at the review: the affirmation and the process
  // question drop what was typed before they were shown, so the order
  // neither goes on to the abort nor is charged unseen.
  TypeOrderUpToReview();
  Type("yya");
  TypeAll({"y", "p"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(t.files.Has("BBSTALLY.TLY"));
  EXPECT_EQ(SentCount("your credit card as a charge from Harbor Lights BBS?"), 1);
  EXPECT_EQ(SentCount("Do you want me to process this charge?"), 1);
  EXPECT_EQ(SentCount("Do you really want abort this charge?"), 0);
}

TEST_F(DialogueTest, BlockFiveReadsTheListAgainAndKeepsTheRest) {
  TypeOrderUpToReview();
  TypeAll({"n", "5", "3\r"});  // the item again, then the review
  TypeAll({"y", "y", "p"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Reads("subscrib.lst"), 2);
  EXPECT_EQ(o().ItemChoice, 3);
  EXPECT_EQ(o().CardNumber, "4111-1111-2222-3333");
  EXPECT_EQ(o().HolderName, "ADA PUBLIC");
  EXPECT_EQ(o().City, "SPRINGFIELD");
  EXPECT_EQ(SentCount("Is all the information above correct? "), 2);
  EXPECT_EQ(SentCount("Please enter your card number or "), 1);
  // The redrawn form shows the values kept.
  EXPECT_EQ(Cells(13, 5, 19), "4111-1111-2222-3333");
  EXPECT_EQ(Cells(6, 45, 10), "ADA PUBLIC");
  EXPECT_EQ(Cells(14, 49, 12), "Item 3      ");
}

TEST_F(DialogueTest, CorrectionModeStaysAfterChange) {
  TypeOrderUpToReview();
  TypeAll({"n", "3", "bo\r", "555", "999", "0000"});  // block 3, then the review at once
  TypeAll({"y", "y", "c"});                           // change: the review again
  TypeAll({"n", "1", "Y", "M"});                      // block 1: card step, form, review
  TypeAll({"y", "y", "p"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(od.os.Correcting, "y");
  EXPECT_EQ(o().HolderName, "BO");
  EXPECT_EQ(o().CardType, "MasterCard");
  EXPECT_EQ(o().CardNumber, "4111-1111-2222-3333");  // not asked again
  EXPECT_EQ(SentCount("Please enter your Street Address:"), 1);
  EXPECT_EQ(SentCount("Is all the information above correct? "), 4);
  EXPECT_EQ(SentCount("your credit card as a charge from Harbor Lights BBS?"), 2);
}

TEST_F(DialogueTest, BlockOneThenNotReadyLeaves) {
  TypeOrderUpToReview();
  TypeAll({"n", "1", "N"});
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(WroteBack());
  EXPECT_FALSE(t.files.Has("BBSTALLY.TLY"));
  EXPECT_EQ(SentCount("Do you have your Credit Card ready? "), 2);
}

TEST_F(DialogueTest, AbortThenReturnThenAbort) {
  TypeOrderUpToReview();
  TypeAll({"y", "y", "a", "n", "a", "y"});
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(WroteBack());
  EXPECT_FALSE(t.files.Has("BBSTALLY.TLY"));
  EXPECT_FALSE(t.files.Has("lastcall.tly"));
  EXPECT_EQ(SentCount("Do you want me to process this charge?"), 2);
}

TEST_F(DialogueTest, BlockTwoAsksNumberAndDateThenReviews) {
  TypeOrderUpToReview();
  TypeAll({"n", "2"});
  for (int pass = 0; pass < 2; ++pass) TypeAll({"4000", "0000", "0000", "0002"});
  TypeAll({"1\r", "\r"});  // a one-character month and no year: expired
  TypeAll({"y", "01", "29"});
  TypeAll({"y", "y", "p"});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(o().CardNumber, "4000-0000-0000-0002");
  EXPECT_EQ(o().ExpiryText, "01/29");
  EXPECT_EQ(SentCount("Please enter your name as it appears on the card:"), 1);
  EXPECT_NE(t.files.Data("BBSTALLY.TLY").find("\"4000000000000002\",\"(555)123-0100\",\"0129\""),
            std::string::npos);
}

}  // namespace
}  // namespace tallimar
