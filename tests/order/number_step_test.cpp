#include "order_fixture.h"

namespace tallimar {
namespace {

using NumberStepTest = OrderTest;

void SetCard(Order& o, const char* type, int g1, int g2, int g3, int g4, const char* prefix) {
  o.CardType = type;
  o.GroupLen1 = static_cast<int16_t>(g1);
  o.GroupLen2 = static_cast<int16_t>(g2);
  o.GroupLen3 = static_cast<int16_t>(g3);
  o.GroupLen4 = static_cast<int16_t>(g4);
  o.CardPrefix = prefix;
  o.AmexPrefix1 = "34";
  o.AmexPrefix2 = "37";
  o.CardMask = "(mask)";
}

struct NumberCase {
  const char* name;
  const char* type;
  int groups[4];
  const char* prefix;
  std::vector<const char*> first;   // the group answers of a first pair of entries
  std::vector<const char*> second;  // of a verification that would match it
  bool accepted;
  const char* number;  // when accepted
  const char* digits;
};

// Groups of a number that the card's prefix rule accepts.
std::vector<const char*> ValidGroups(const std::string& type) {
  if (type == "AmEx/Optima") return {"3700", "000000", "00000"};
  if (type == "JCB") return {"3500", "0000", "0000", "0000"};
  if (type == "MasterCard") return {"5500", "0000", "0000", "0004"};
  return {"4000", "0000", "0000", "0000"};
}

// A pair that is refused is followed by a valid pair, so the step still ends;
// the pass-1 question then shows twice.
TEST(NumberStep, EntriesAcceptedOrAskedAgain) {
  const NumberCase cases[] = {
      {"VISA 16, full groups",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"4111", "1111", "2222", "3333"},
       {"4111", "1111", "2222", "3333"},
       true,
       "4111-1111-2222-3333",
       "4111111122223333"},
      {"AmEx 37",
       "AmEx/Optima",
       {4, 6, 5, 0},
       "4",
       {"3712", "345678", "90123"},
       {"3712", "345678", "90123"},
       true,
       "3712-345678-90123",
       "371234567890123"},
      {"AmEx 34",
       "AmEx/Optima",
       {4, 6, 5, 0},
       "",
       {"3400", "000000", "00000"},
       {"3400", "000000", "00000"},
       true,
       "3400-000000-00000",
       "340000000000000"},
      {"AmEx 35 refused",
       "AmEx/Optima",
       {4, 6, 5, 0},
       "",
       {"3512", "345678", "90123"},
       {"3512", "345678", "90123"},
       false,
       "",
       ""},
      {"VISA 37 refused",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"3712", "3456", "7890", "1234"},
       {"3712", "3456", "7890", "1234"},
       false,
       "",
       ""},
      {"JCB 36 refused",
       "JCB",
       {4, 4, 4, 4},
       "35",
       {"3612", "3456", "7890", "1234"},
       {"3612", "3456", "7890", "1234"},
       false,
       "",
       ""},
      {"JCB 35",
       "JCB",
       {4, 4, 4, 4},
       "35",
       {"3512", "3456", "7890", "1234"},
       {"3512", "3456", "7890", "1234"},
       true,
       "3512-3456-7890-1234",
       "3512345678901234"},
      {"MasterCard 5",
       "MasterCard",
       {4, 4, 4, 4},
       "5",
       {"5500", "0000", "0000", "0004"},
       {"5500", "0000", "0000", "0004"},
       true,
       "5500-0000-0000-0004",
       "5500000000000004"},
      {"one digit differs",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"4111", "1111", "2222", "3333"},
       {"4111", "1111", "2222", "3334"},
       false,
       "",
       ""},
      {"first group empty",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"\r", "4111", "2222", "3333"},
       {"\r\r", "4111", "2222", "3333"},  // the first Enter is the full group's before it
       false,
       "",
       ""},
      {"groups need not be full",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"4\r", "\r", "\r", "\r"},
       {"4\r", "\r", "\r", "\r"},
       true,
       "4---",
       "4"},
      {"VISA 13",
       "VISA",
       {4, 3, 3, 3},
       "4",
       {"4000", "123", "456", "789"},
       {"4000", "123", "456", "789"},
       true,
       "4000-123-456-789",
       "4000123456789"},
      {"an A in a later group is text",
       "VISA",
       {4, 4, 4, 4},
       "4",
       {"4111", "a\r", "2222", "3333"},
       {"4111", "a\r", "2222", "3333"},
       true,
       "4111-a-2222-3333",
       "4111a22223333"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrderRig rig;
    SetCard(rig.o(), c.type, c.groups[0], c.groups[1], c.groups[2], c.groups[3], c.prefix);
    for (const char* g : c.first) rig.Type(g);
    for (const char* g : c.second) rig.Type(g);
    if (!c.accepted) {
      for (int pass = 0; pass < 2; ++pass) {
        for (const char* g : ValidGroups(c.type)) rig.Type(g);
      }
    }
    StepResult r = rig.RunStep(NumberStep);
    ASSERT_FALSE(r.exitCode);
    EXPECT_EQ(r.next, Step::kExpiry);
    EXPECT_EQ(rig.SentCount("Please enter your card number or "), c.accepted ? 1 : 2);
    if (c.accepted) {
      EXPECT_EQ(rig.o().CardNumber, c.number);
      EXPECT_EQ(rig.o().CardDigits, c.digits);
      EXPECT_EQ(rig.o().EntryDigits[0], c.digits);
      EXPECT_EQ(rig.o().EntryDigits[1], c.digits);
      EXPECT_EQ(rig.Cells(13, 5, std::string(c.number).size()), c.number);
    }
  }
}

// The line says why, in light red at row 21, column 5, while the number is
// typed again, and is gone once that entry is in.
TEST(NumberStep, ARefusedPairSaysWhy) {
  struct Case {
    const char* type;
    int groups[4];
    const char* prefix;
    std::vector<const char*> entries;  // both entries' groups
    const char* line;
  };
  const Case cases[] = {
      {"VISA",
       {4, 4, 4, 4},
       "4",
       {"4111", "1111", "2222", "3333", "4111", "1111", "2222", "3334"},
       "The two entries do not match. Please type the number again."},
      // The prefix fails too; the empty group is what the caller must hear.
      {"VISA",
       {4, 4, 4, 4},
       "4",
       {"\r", "1111", "2222", "3333", "\r\r", "1111", "2222", "3333"},
       "Please type the card number."},
      {"VISA",
       {4, 4, 4, 4},
       "4",
       {"5111", "1111", "1111", "1111", "5111", "1111", "1111", "1111"},
       "A VISA number starts with 4."},
      {"MasterCard",
       {4, 4, 4, 4},
       "5",
       {"4111", "1111", "1111", "1111", "4111", "1111", "1111", "1111"},
       "A MasterCard number starts with 5."},
      {"AmEx/Optima",
       {4, 6, 5, 0},
       "",
       {"3512", "345678", "90123", "3512", "345678", "90123"},
       "An AmEx/Optima number starts with 34 or 37."},
      {"JCB",
       {4, 4, 4, 4},
       "35",
       {"3612", "3456", "7890", "1234", "3612", "3456", "7890", "1234"},
       "A JCB number starts with 35."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    OrderRig rig;
    SetCard(rig.o(), c.type, c.groups[0], c.groups[1], c.groups[2], c.groups[3], c.prefix);
    for (const char* g : c.entries) rig.Type(g);
    for (int pass = 0; pass < 2; ++pass) {
      for (const char* g : ValidGroups(c.type)) rig.Type(g);
    }
    ASSERT_FALSE(rig.RunStep(NumberStep).exitCode);
    const std::string& sent = rig.t.comm.sent;
    const size_t line = sent.find(c.line);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(rig.SentCount(c.line), 1);
    const size_t at = sent.rfind("\x1b[21;5f", line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(sent.substr(at, line - at), "\x1b[21;5f\x1b[1;31;40m");
    // Shown before the question asked again, cleared once its first entry is
    // in, before the verification.
    const size_t again = sent.find("Please enter your card number or ", line);
    const size_t verify = sent.find("Please re-enter your card number", again);
    ASSERT_NE(verify, std::string::npos);
    const size_t cleared = sent.find("\x1b[21;1f", again);
    EXPECT_LT(cleared, verify);
    EXPECT_GT(cleared, sent.find("\x1b[20;6f", again));  // the first group asked
    EXPECT_EQ(rig.Cells(21, 1, 80), std::string(80, ' '));
  }
}

TEST_F(NumberStepTest, OneBackspaceInAnEmptyGroupTakesTheLastDigitOfTheOneBefore) {
  ChooseVisa16();
  // Group 1 full, group 2 full, then back from the empty third: four
  // backspaces take the second group's four digits, the fifth the last
  // digit of the first.
  Type("41111111");
  Type("\b\b\b\b\b");
  Type("2");
  for (const char* g : {"2222", "3333", "4444"}) Type(g);
  for (const char* g : {"4112", "2222", "3333", "4444"}) Type(g);
  StepResult r = RunStep(NumberStep);
  ASSERT_FALSE(r.exitCode);
  EXPECT_EQ(o().CardNumber, "4112-2222-3333-4444");
  EXPECT_EQ(SentCount("Please enter your card number or "), 1);
}

TEST_F(NumberStepTest, WithoutAnsiBackingOutTakesTheDashBack) {
  ChooseVisa16();
  d.rec.AnsiOn = 0;
  Type("4111");
  Type("\b2");
  for (const char* g : {"2222", "3333", "4444"}) Type(g);
  for (const char* g : {"4112", "2222", "3333", "4444"}) Type(g);
  ASSERT_FALSE(RunStep(NumberStep).exitCode);
  EXPECT_EQ(o().CardNumber, "4112-2222-3333-4444");
  // Each answer ends its line; backing out rubs out the dash of the group
  // left and the last digit of the group before.
  EXPECT_NE(t.comm.sent.find("4111\r\n-\b \b\b \b2\r\n-2222"), std::string::npos);
}

TEST_F(NumberStepTest, GroupsLineUpUnderTheMask) {
  ChooseVisa16();
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* g : {"4111", "1111", "2222", "3333"}) Type(g);
  }
  ASSERT_FALSE(RunStep(NumberStep).exitCode);
  EXPECT_EQ(Cells(18, 5, 43), "Please re-enter your card number to verify:");
  EXPECT_EQ(Cells(19, 5, 21), "(XXXX-XXXX-XXXX-XXXX)");
  EXPECT_EQ(Cells(20, 5, 21), " 4111-1111-2222-3333 ");
}

TEST_F(NumberStepTest, AInTheFirstGroupOfEitherEntryLeaves) {
  for (int pass : {1, 2}) {
    SCOPED_TRACE(pass);
    OrderRig rig;
    rig.ChooseVisa16();
    if (pass == 2) {
      for (const char* g : {"4111", "1111", "2222", "3333"}) rig.Type(g);
    }
    rig.Type("a\r");
    StepResult r = rig.RunStep(NumberStep);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(rig.WroteBack());
  }
}

TEST_F(NumberStepTest, TimedOutGroupFailsTheNumber) {
  ChooseVisa16();
  Silent(385);  // first group "-1"
  for (const char* g : {"1111", "2222", "3333"}) Type(g);
  for (const char* g : {"-1\r", "1111", "2222", "3333"}) Type(g);
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* g : {"4000", "0000", "0000", "0002"}) Type(g);
  }
  ASSERT_FALSE(RunStep(NumberStep).exitCode);
  EXPECT_EQ(o().CardNumber, "4000-0000-0000-0002");
  EXPECT_EQ(SentCount("Please enter your card number or "), 2);
}

// A block-2 correction after the card became an AmEx/Optima: the shorter
// number leaves nothing of the old one before the expiry's place.
TEST_F(NumberStepTest, ShorterNumberInACorrectionLeavesNoRest) {
  o().CardNumber = "4111-1111-2222-3333";
  o().ExpiryText = "12/28";
  ASSERT_EQ(RunStep(FormStep).next, Step::kNumber);
  SetCard(o(), "AmEx/Optima", 4, 6, 5, 0, "4");
  od.os.Correcting = "y";
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* g : {"3712", "345678", "90123"}) Type(g);
  }
  ASSERT_EQ(RunStep(NumberStep).next, Step::kExpiry);
  EXPECT_EQ(Cells(13, 5, 26), "3712-345678-90123    12/28");
}

}  // namespace
}  // namespace tallimar
