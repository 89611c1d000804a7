#include <gtest/gtest.h>

#include "app/clear_numbers.h"
#include "app/seal_ledger_command.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_file_service.h"
#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "text/dos_error.h"

namespace tallimar {
namespace {

std::string Line(const std::string& card, const std::string& name = "ADA") {
  return "\"T\",\"2995\",\"" + card + "\",\"(555)123-0100\",\"1228\",\"" + name +
         "\",\"1 MAIN ST\",\"SPRINGFIELD\",\"IL\",\"62701\",\"USA\",\"12-22-2026\"\r\n";
}

std::string Notice(const std::string& card) {
  return "\r\nMara, you've had an order through the Tallimar Door.\r\n\r\n"
         "  Card Used, Number & Exp: VISA " +
         card + " 12/28\r\n\r\n";
}

TEST(ClearNumbers, WholeNumbersAreFoundAndMaskedInPlace) {
  struct Case {
    const char* name;
    std::string line;
    bool clear;
    std::string masked;
  };
  const Case cases[] = {
      {"clear", Line("4111111111111111"), true, Line("411111******1111")},
      {"masked", Line("411111******1111"), false, Line("411111******1111")},
      {"too short for a card", Line("12345"), false, Line("12345")},
      {"no line end", Line("4111111111111111").substr(0, 90), true, ""},
      {"a comma in the name", Line("4111111111111111", "DOE, ADA"), true,
       Line("411111******1111", "DOE, ADA")},
      {"not a ledger line", "BBSTALLY 4111111111111111\r\n", false,
       "BBSTALLY 4111111111111111\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LedgerLineIsClear(c.line), c.clear);
    if (!c.masked.empty()) {
      EXPECT_EQ(MaskLedgerLine(c.line), c.masked);
    }
  }
  EXPECT_TRUE(NoticeIsClear(Notice("4111-1111-1111-1111")));
  EXPECT_EQ(MaskNotice(Notice("4111-1111-1111-1111")), Notice("4111-11**-****-1111"));
  EXPECT_FALSE(NoticeIsClear(Notice("4111-11**-****-1111")));
  EXPECT_FALSE(NoticeIsClear("\r\n  Phone Number: (555)123-0100 4111111111111111\r\n"));
}

class SealLedgerTest : public ::testing::Test {
 protected:
  SealLedgerTest() {
    files.Put("tallimar.recipients", seal::RecipientText(id.pub) + "\n", 0600);
    clock.SetTime(14, 5, 9);
  }
  std::vector<std::string> Sealed() {
    std::vector<std::string> names;
    for (const auto& [path, e] : files.files) {
      if (path.starts_with("sealed/")) names.push_back(path);
    }
    return names;
  }
  seal::Identity id = seal::NewIdentity();
  FakeFileService files;
  FakeEnvironment env;
  FakeClock clock;
};

TEST_F(SealLedgerTest, ClearLinesSealedIntoOneRecordAndMaskedInTheLedger) {
  const std::string earlier = Line("4111111111111111", "EARLIER");
  const std::string masked = Line("411111******1111", "SEALED");
  const std::string later = Line("5500000000000004", "LATER");
  files.Put("BBSTALLY.TLY", earlier + masked + later, 0600);
  files.Put("lastcall.tly", Notice("5500-0000-0000-0004"), 0600);

  SealedLedger done = SealLedger(files, env, clock);
  EXPECT_EQ(done.lines, 2u);
  EXPECT_TRUE(done.notice);
  ASSERT_EQ(Sealed(), std::vector<std::string>{done.record});
  EXPECT_TRUE(done.record.starts_with("sealed/20261222-140509-node0-")) << done.record;
  seal::OpenResult opened = seal::OpenAge(files.Data(done.record), {id});
  ASSERT_EQ(opened.failure, seal::OpenFailure::kNone) << opened.reason;
  EXPECT_EQ(opened.plaintext, earlier + later + Notice("5500-0000-0000-0004"));
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), MaskLedgerLine(earlier) + masked + MaskLedgerLine(later));
  EXPECT_EQ(files.Data("lastcall.tly"), MaskNotice(Notice("5500-0000-0000-0004")));
  EXPECT_FALSE(NoticeIsClear(files.Data("lastcall.tly")));

  // Run again: nothing is in the clear, nothing is sealed twice.
  done = SealLedger(files, env, clock);
  EXPECT_EQ(done.lines, 0u);
  EXPECT_EQ(done.record, "");
  EXPECT_EQ(Sealed().size(), 1u);
}

TEST_F(SealLedgerTest, NothingChangesWithoutSealingOrWhenSealingFails) {
  const std::string ledger = Line("4111111111111111");
  files.Put("BBSTALLY.TLY", ledger, 0600);
  files.write_errors["sealed"] = 61;  // a full disk
  EXPECT_THROW(SealLedger(files, env, clock), DosError);
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), ledger);
  EXPECT_TRUE(Sealed().empty());

  files.files.erase("tallimar.recipients");
  try {
    SealLedger(files, env, clock);
    ADD_FAILURE() << "sealed with no recipients file";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_NE(e.detail.find("sealing is off"), std::string::npos);
  }
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), ledger);
}

}  // namespace
}  // namespace tallimar
