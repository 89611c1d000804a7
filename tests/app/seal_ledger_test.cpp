/*
 * Runs the ledger sealing against an in-memory file service and a fixed clock, then opens the
 * sealed records with the matching key to see what went in. The first tests check how clear card
 * numbers are recognised and masked, and how a ledger is cut into lines. The fixture tests then
 * call SealLedger and compare three things: the counts it returns, the files under "sealed/" and
 * the ledger left behind. Several run it twice, because a second run must neither seal a line
 * again nor lose one.
 */
#include <gtest/gtest.h>

#include "order/clear_numbers.h"
#include "order/ledger_records.h"
#include "app/seal_ledger_command.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "fakes/fake_file_service.h"
#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;
namespace {

// Builds one ledger line with its CR LF. Passing a masked number gives the expected result of
// masking, since the card field is the one place where the two lines differ.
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
  // The case without a line end is cut at 90 characters, just after the state field. The card
  // field ends at character 30, so the number is still whole and the fragment counts as clear.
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
    // An empty masked text means that masking is not checked for this case, not that it should
    // give an empty line.
    if (!c.masked.empty()) {
      EXPECT_EQ(MaskLedgerLine(c.line), c.masked);
    }
  }
  EXPECT_TRUE(NoticeIsClear(Notice("4111-1111-1111-1111")));
  // The dashes keep their places and do not count as digits: of sixteen digits the first six and
  // the last four stay, and the six between become stars.
  EXPECT_EQ(MaskNotice(Notice("4111-1111-1111-1111")), Notice("4111-11**-****-1111"));
  EXPECT_FALSE(NoticeIsClear(Notice("4111-11**-****-1111")));
  // A whole number outside the card line does not make a notice clear.
  EXPECT_FALSE(NoticeIsClear("\r\n  Phone Number: (555)123-0100 4111111111111111\r\n"));
}

class SealLedgerTest : public ::testing::Test {
 protected:
  // The body runs after every member is built, so id already holds its key pair here although it
  // is declared further down.
  SealLedgerTest() {
    files.Put("tallimar.recipients", seal::RecipientText(id.pub) + "\n", 0600);
    clock.SetTime(14, 5, 9);
  }
  std::vector<std::string> Sealed() {
    std::vector<std::string> names;
    for (const auto& [path, e] : files.files) {
      // The prefix also matches temporary names such as "sealed/.name.Ab12Cd", so a leftover that
      // was neither removed nor linked in shows as an extra record.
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
  ASSERT_EQ(Sealed(), done.records);
  ASSERT_EQ(done.records.size(), 1u);
  EXPECT_TRUE(done.records[0].starts_with("sealed/20261222-140509-node0-")) << done.records[0];
  seal::OpenResult opened = seal::OpenAge(files.Data(done.records[0]), {id});
  ASSERT_EQ(opened.failure, seal::OpenFailure::kNone) << opened.reason;
  // The plaintext holds the clear lines in ledger order and then the notice. The masked line that
  // stood between them is absent, and in the ledger it stays byte for byte.
  EXPECT_EQ(opened.plaintext, earlier + later + Notice("5500-0000-0000-0004"));
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), MaskLedgerLine(earlier) + masked + MaskLedgerLine(later));
  EXPECT_EQ(files.Data("lastcall.tly"), MaskNotice(Notice("5500-0000-0000-0004")));
  EXPECT_FALSE(NoticeIsClear(files.Data("lastcall.tly")));

  // Run again: nothing is in the clear, nothing is sealed twice.
  done = SealLedger(files, env, clock);
  EXPECT_EQ(done.lines, 0u);
  EXPECT_TRUE(done.records.empty());
  EXPECT_EQ(Sealed().size(), 1u);
}

TEST_F(SealLedgerTest, NothingChangesWithoutSealingOrWhenSealingFails) {
  const std::string ledger = Line("4111111111111111");
  files.Put("BBSTALLY.TLY", ledger, 0600);
  // The failing write hits the record, and the ledger must still be in the clear afterwards:
  // masking before the record is stored would lose the number for good.
  files.write_errors["sealed"] = 61;  // a full disk
  EXPECT_THROW(SealLedger(files, env, clock), DosError);
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), ledger);
  EXPECT_TRUE(Sealed().empty());

  files.files.erase("tallimar.recipients");
  try {
    SealLedger(files, env, clock);
    // ADD_FAILURE throws nothing, so the handler below cannot swallow this failure.
    ADD_FAILURE() << "sealed with no recipients file";
  } catch (const DosError& e) {
    // Number 53, not the 61 set above, shows that the missing recipients file was the reason.
    EXPECT_EQ(e.number, 53);
    EXPECT_NE(e.detail.find("sealing is off"), std::string::npos);
  }
  EXPECT_EQ(files.Data("BBSTALLY.TLY"), ledger);
}

TEST(LedgerLineSplitter, EveryLineEndAndEveryCutGivesTheSameLines) {
  struct Case {
    const char* name;
    std::string ledger;
    std::vector<std::string> lines;  // each as "text|end"
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a|\r\n", "b|\r\n"}},
      {"LF alone", "a\nb\n", {"a|\n", "b|\n"}},
      {"CR alone", "a\rb\r", {"a|\r", "b|\r"}},
      {"mixed, and an empty line", "a\r\n\nb\rc", {"a|\r\n", "|\n", "b|\r", "c|"}},
      {"LF CR is two ends", "a\n\rb", {"a|\n", "|\r", "b|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole, and cut at every byte: a CR at a piece's end waits for an LF.
    for (size_t cut = 0; cut <= c.ledger.size(); ++cut) {
      SCOPED_TRACE(cut);
      std::vector<std::string> got;
      LedgerLineSplitter splitter;
      auto sink = [&](const LedgerLineView& l) {
        got.push_back(std::string(l.text) + "|" + std::string(l.end));
      };
      splitter.Feed(std::string_view(c.ledger).substr(0, cut), false, sink);
      // The true flag says no more will come, which releases a held CR or a last line without an
      // end. With the cut at the very end this piece is empty and must still do so.
      splitter.Feed(std::string_view(c.ledger).substr(cut), true, sink);
      EXPECT_EQ(got, c.lines);
    }
  }
}

TEST(LedgerLineSplitter, AnOverLongRunIsTakenInStretches) {
  const std::string ledger(kLongestLedgerLine * 2 + 5, 'x');
  std::vector<size_t> sizes;
  LedgerLineSplitter splitter;
  splitter.Feed(ledger, true, [&](const LedgerLineView& l) { sizes.push_back(l.text.size()); });
  // A run of twice the limit plus five bytes comes out as two full stretches and one of five, with
  // no byte dropped.
  EXPECT_EQ(sizes, (std::vector<size_t>{kLongestLedgerLine, kLongestLedgerLine, 5}));
}

TEST_F(SealLedgerTest, LinesEndedByLfOrCrAloneAreEachSealedWholeWithTheDoorsLineEnd) {
  const std::string a = Line("4111111111111111", "ADA"), b = Line("5500000000000004", "BO"),
                    c = Line("340000000000009", "CY");
  // Takes off the two characters of CR LF and puts the wanted end in their place.
  auto ended = [](std::string line, const char* end) {
    return line.substr(0, line.size() - 2) + end;
  };
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    // Each round starts with no files, so records and masked lines of the round before cannot
    // count; the recipients file goes too and has to be put back.
    files.files.clear();
    files.Put("tallimar.recipients", seal::RecipientText(id.pub) + "\n", 0600);
    files.Put("BBSTALLY.TLY", ended(a, end) + ended(b, end) + ended(c, end), 0600);
    SealedLedger done = SealLedger(files, env, clock);
    EXPECT_EQ(done.lines, 3u);
    ASSERT_EQ(done.records.size(), 1u);
    seal::OpenResult opened = seal::OpenAge(files.Data(done.records[0]), {id});
    // The record holds CR LF after each line whatever end the ledger used.
    EXPECT_EQ(opened.plaintext, a + b + c);
    // The ledger keeps its own line ends, with every number masked.
    EXPECT_EQ(files.Data("BBSTALLY.TLY"), ended(MaskLedgerLine(a), end) +
                                              ended(MaskLedgerLine(b), end) +
                                              ended(MaskLedgerLine(c), end));
  }
}

TEST_F(SealLedgerTest, ALargeLedgerGoesIntoRecordsThatUnsealCanRead) {
  std::string ledger, clear;
  // Lines run from 123 bytes for "HOLDER 0" to 126 for "HOLDER 7999", 1,006,890 bytes in all,
  // which is enough to need more than one record.
  for (int i = 0; i < 8000; ++i) {
    const std::string line = Line("4111111111111111", "HOLDER " + std::to_string(i));
    ledger += line;
    clear += line;
  }
  files.Put("BBSTALLY.TLY", ledger, 0600);
  SealedLedger done = SealLedger(files, env, clock);
  EXPECT_EQ(done.lines, 8000u);
  ASSERT_GT(done.records.size(), 1u);
  EXPECT_EQ(Sealed(), done.records);  // in the order of their lines
  std::string opened;
  for (const std::string& record : done.records) {
    EXPECT_LE(files.Data(record).size(), kMaxTextFileBytes) << record;
    opened += seal::OpenAge(files.Data(record), {id}).plaintext;
  }
  // Joining the records in the returned order must give back the whole ledger, so no line is lost,
  // doubled or moved where one record ends and the next begins.
  EXPECT_EQ(opened, clear);
}

// A run killed after writing its records under their temporary names: before
// the ledger's rename they go and the lines are sealed again, after it they
// are linked in and nothing is sealed again. Either way each line is in one record.
TEST_F(SealLedgerTest, ARunKilledOnTheWayIsFinishedNotRepeated) {
  const std::string ledger = Line("4111111111111111", "ADA") + Line("5500000000000004", "BO");
  for (bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "killed after the ledger's rename" : "killed before it");
    files.files.clear();
    files.Put("tallimar.recipients", seal::RecipientText(id.pub) + "\n", 0600);
    files.Put("BBSTALLY.TLY", ledger, 0600);
    SealedLedger first = SealLedger(files, env, clock);
    ASSERT_EQ(first.records.size(), 1u);
    // Put back as the killed run left it: the record under a temporary name.
    const std::string record = first.records[0];
    // Dropping the seven characters of "sealed/" leaves the bare file name, which gets a leading
    // dot and a random-looking ending.
    const std::string temp = "sealed/." + record.substr(7) + ".Ab12Cd";
    files.files[temp] = files.files[record];
    files.files.erase(record);
    // The first run left the ledger masked, which is the state after the rename. For a kill before
    // it, the clear ledger is put back.
    if (!renamed) files.Put("BBSTALLY.TLY", ledger, 0600);

    SealedLedger again = SealLedger(files, env, clock);
    EXPECT_EQ(again.lines, renamed ? 0u : 2u);
    const std::vector<std::string> sealed = Sealed();
    // One file in both rounds: the leftover was either replaced by a newly sealed record or given
    // its final name.
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(seal::OpenAge(files.Data(sealed[0]), {id}).plaintext, ledger);
    EXPECT_EQ(files.Data("BBSTALLY.TLY"),
              MaskLedgerLine(Line("4111111111111111", "ADA")) +
                  MaskLedgerLine(Line("5500000000000004", "BO")));
  }
}

TEST_F(SealLedgerTest, ALeftoverOfALedgerChangedSinceStaysForTheSysop) {
  files.Put("BBSTALLY.TLY", Line("4111111111111111"), 0600);
  SealedLedger first = SealLedger(files, env, clock);
  // The binding is read from the record's name alone, and JudgeLedger then compares it with the
  // ledger as it stands now.
  const std::optional<LedgerBinding> binding = LedgerRecordBinding(first.records.at(0));
  ASSERT_TRUE(binding);
  EXPECT_EQ(JudgeLedger(files, *binding), LedgerNow::kMasked);
  files.Put("BBSTALLY.TLY", Line("4111111111111111"), 0600);
  // Putting the very same clear line back is recognised as the state before masking, so the
  // binding tells both known states from an edited or absent ledger.
  EXPECT_EQ(JudgeLedger(files, *binding), LedgerNow::kClear);
  files.Put("BBSTALLY.TLY", Line("4111111111111111", "EDITED"), 0600);
  EXPECT_EQ(JudgeLedger(files, *binding), LedgerNow::kChanged);
  files.files.erase("BBSTALLY.TLY");
  EXPECT_EQ(JudgeLedger(files, *binding), LedgerNow::kChanged);
  // A record name without the binding part gives no value.
  EXPECT_FALSE(LedgerRecordBinding("sealed/20261222-140509-node1-abc123.age"));
}

}  // namespace
}  // namespace tallimar
