/*
 * Puts the temporary files a killed door can leave into the test's file store and runs two
 * functions on them. RecordLeftovers names each leftover and changes nothing; SweepRecordLeftovers
 * then completes, drops or keeps it, and logs some cases in GATEWR.ERR. The check has to run
 * before the sweep, while the leftover is still there to be named. The outcome depends on the
 * leftover's name, contents and age, and on what already stands in the final place.
 */
#include "order/leftovers.h"

#include <gtest/gtest.h>

#include "order_fixture.h"

namespace tallimar {
namespace {

// This line has its card number masked, while kOther has it whole. The whole flags at the end of
// the first test depend on that difference; elsewhere they are just two distinct ledger lines.
const std::string kLine =
    "\"T\",\"2995\",\"411111******1111\",\"(555)123-0100\",\"1228\",\"A\",\"B\","
    "\"C\",\"D\",\"E\",\"F\",\"12-22-2026\"\r\n";
const std::string kOther =
    "\"T\",\"500\",\"4111111111111111\",\"(555)123-0100\",\"1228\",\"X\","
    "\"B\",\"C\",\"D\",\"E\",\"F\",\"12-22-2026\"\r\n";

class LeftoversTest : public OrderTest {};

// A door killed while recording leaves its temporary file; the next start
// takes it up, and what it cannot take up stays, named in the error log.
TEST_F(LeftoversTest, EachLeftoverIsTakenUpOrNamed) {
  struct Case {
    const char* name;
    std::string ledger;  // before; "-" for none
    std::string leftover_path;
    std::string leftover;
    int64_t age;
    std::string ledger_after;
    bool leftover_stays;
    bool logged;
    std::string notice_before = "-";  // "-" for none
    std::string notice_after = "-";
  };
  // The time in this text decides which notification is newer: 14:05:09 replaces 14:00:00 but
  // gives way to 15:00:00.
  auto notice = [](const char* time) {
    return std::string("\r\n      Time & Date Ordered: ") + time + " 12-22-2026\r\n";
  };
  // The final name with a dot before it and a suffix after it; the sweep must strip both, as the
  // check at the end of the loop shows.
  const std::string sealed = "sealed/.20261222-140509-node1-abc123.age.Ab12Cd";
  // A complete line is appended once: if the ledger already holds it, the leftover just goes. The
  // first 20 characters of a line lack its closing CR LF, so they are neither appended nor
  // deleted. The .new file is dropped and its line not appended, although its name begins like
  // that of an ordinary ledger leftover.
  const Case cases[] = {
      {"first line of a new ledger", kOther, ".BBSTALLY.TLY.Ab12Cd", kLine, 3600, kOther + kLine,
       false, false},
      {"no ledger since", "-", ".BBSTALLY.TLY.Ab12Cd", kLine, 3600, kLine, false, false},
      {"appended already, the leftover not yet gone", kOther + kLine, ".BBSTALLY.TLY.Ab12Cd", kLine,
       3600, kOther + kLine, false, false},
      {"part of a line", kOther, ".BBSTALLY.TLY.Ab12Cd", kLine.substr(0, 20), 3600, kOther, true,
       true},
      {"empty and old", kOther, ".BBSTALLY.TLY.Ab12Cd", "", 3600, kOther, false, false},
      {"empty and new: a door may be about to write it", kOther, ".BBSTALLY.TLY.Ab12Cd", "", 5,
       kOther, true, false},
      {"a notification never renamed in", kOther, ".lastcall.tly.Ab12Cd", notice("14:05:09"), 3600,
       kOther, false, false, notice("14:00:00"), notice("14:05:09")},
      {"a notification older than the one in place", kOther, ".lastcall.tly.Ab12Cd",
       notice("14:05:09"), 3600, kOther, false, false, notice("15:00:00"), notice("15:00:00")},
      {"a notification, none in place", kOther, ".lastcall.tly.Ab12Cd", notice("14:05:09"), 3600,
       kOther, false, false, "-", notice("14:05:09")},
      {"--seal-ledger's new ledger never renamed in", kOther, ".BBSTALLY.TLY.new.Ab12Cd", kLine,
       3600, kOther, false, false},
      {"a sealed record", kOther, sealed, "age-encryption.org/v1\n...", 3600, kOther, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error log lives in the same store, so this also keeps one case's log lines out of the
    // next case's check.
    t.files.files.clear();
    if (c.ledger != "-") t.files.Put("BBSTALLY.TLY", c.ledger, 0600);
    if (c.notice_before != "-") t.files.Put("lastcall.tly", c.notice_before, 0600);
    t.files.Put(c.leftover_path, c.leftover, 0600);
    t.files.leftover_age = c.age;
    const std::vector<LeftoverLine> named = RecordLeftovers(d);
    EXPECT_EQ(named.size(), 1u);
    EXPECT_TRUE(t.files.Has(c.leftover_path)) << "the check changed something";

    SweepRecordLeftovers(d);
    EXPECT_EQ(t.files.Data("BBSTALLY.TLY"), c.ledger_after);
    EXPECT_EQ(t.files.Has("lastcall.tly") ? t.files.Data("lastcall.tly") : "-", c.notice_after);
    EXPECT_EQ(t.files.Has(c.leftover_path), c.leftover_stays);
    const std::string log = t.files.Data("GATEWR.ERR");
    EXPECT_EQ(log.find(" in Line left over " + c.leftover_path + "  ON ") != std::string::npos,
              c.logged)
        << "[" << log << "]";
    if (c.leftover_path == sealed) {
      EXPECT_EQ(t.files.Data("sealed/20261222-140509-node1-abc123.age"), c.leftover);
    }
  }
  // The check counts a whole number left in one as an error while sealing is on.
  t.files.files.clear();
  t.files.Put(".BBSTALLY.TLY.Ab12Cd", kOther, 0600);
  t.files.Put(".lastcall.tly.Ab12Cd", "  Card Used, Number & Exp: VISA 4111-1111-1111-1111 12/28",
              0600);
  t.files.Put(".BBSTALLY.TLY.new.Ab12Cd", kLine, 0600);
  std::vector<bool> whole;
  for (const LeftoverLine& l : RecordLeftovers(d)) whole.push_back(l.whole);
  // The .new ledger was put last but sorts second, since B comes before l and A before n. The
  // flags therefore stand for kOther's whole number, kLine's masked one and the notification's
  // whole number, which counts despite its dashes.
  EXPECT_EQ(whole, (std::vector<bool>{true, false, true}));  // in the order of their names
}

// A sealed record whose door ended after putting it in place and before its
// ledger line was written is named in the error log, by the check too; its
// mark goes, the record stays.
TEST_F(LeftoversTest, ASealedRecordStillMarkedIsNamed) {
  const std::string record = "age-encryption.org/v1\n...";
  t.files.Put("BBSTALLY.TLY", kOther, 0600);
  t.files.Put("sealed/20261222-140509-node1-abc123.age", record, 0600);
  // The record already stands under its final name, so this dotted twin is only a mark to delete,
  // not a record to rename into place as in the sealed case above.
  t.files.Put("sealed/.20261222-140509-node1-abc123.age.Ab12Cd", record, 0600);
  const std::vector<LeftoverLine> named = RecordLeftovers(d);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_NE(named[0].text.find("may be in no ledger line"), std::string::npos) << named[0].text;
  SweepRecordLeftovers(d);
  EXPECT_FALSE(t.files.Has("sealed/.20261222-140509-node1-abc123.age.Ab12Cd"));
  EXPECT_EQ(t.files.Data("sealed/20261222-140509-node1-abc123.age"), record);
  EXPECT_EQ(t.files.Data("BBSTALLY.TLY"), kOther);
  EXPECT_NE(t.files.Data("GATEWR.ERR").find(" in Line sealed sealed/20261222-140509-node1-abc123.age"),
            std::string::npos)
      << t.files.Data("GATEWR.ERR");
}

}  // namespace
}  // namespace tallimar
