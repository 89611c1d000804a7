/*
 * Covers handing a recorded order to the sysop's own command, from reading the delivery file to
 * logging how the command ended. ReadDelivery checks the file and finds its program, and
 * LoadDelivery keeps the result in od.os.Delivery. RecordStep writes the order's files first and
 * only then starts the job that DeliveryJob builds. DeliveryEnded later turns the command's end
 * into a log line if it failed. No real process runs here: FakeCommandStarter keeps the programs
 * that can be found and the jobs started.
 */
#include "order/delivery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/fake_command_starter.h"
#include "order/clear_numbers.h"
#include "order_fixture.h"
#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;
namespace {

// The starter is a member, so the pointer given to od.commands holds as long as the fixture does.
// A program that is not in its map counts as not found, which the refusal cases use.
class DeliveryTest : public OrderTest {
 protected:
  DeliveryTest() {
    od.commands = &starter;
    d.DoorDirectory = "/srv/door";
    starter.programs["/srv/door/mail.sh"] = "/srv/door/mail.sh";
    starter.programs["s-nail"] = "/usr/bin/s-nail";
  }
  // The error number ReadDelivery throws and its text, or 0 when it returns.
  std::pair<int, std::string> Refusal() {
    // Turning the exception into a pair lets a table compare number and text. The number 0 covers
    // both a good file and no file at all.
    try {
      ReadDelivery(od);
    } catch (const DosError& e) {
      return {e.number, e.detail};
    }
    return {0, ""};
  }
  // Fills an order as the dialogue would leave it, without typing it. The holder's name is full of
  // shell characters so that a test can see whether the caller's text gets into the environment.
  // Item 2 is the second entry, as choices count from 1, and the clock gives the time expected in
  // the sealed file's name.
  void FillOrder() {
    Order& x = o();
    x.CardType = "VISA";
    x.CardNumber = "4111-1111-2222-3333";
    x.CardDigits = "4111111122223333";
    x.ExpiryText = "12/28";
    x.ExpiryMMYY = "1228";
    x.HolderName = "A;B $(X) `Y` \"Q\"";
    x.Phone = "(555)123-0100";
    x.Street = "1 MAIN ST";
    x.City = "SPRINGFIELD";
    x.State = "IL";
    x.Zip = "62701";
    x.Country = "USA";
    x.ItemChoice = 2;
    x.OrderItem = "Silver      ";
    od.os.items = {Item{"Bronze      ", "", "", "", "", "  $5.00"},
                   Item{"Silver      ", "", "", "", "", " $29.95"}};
    od.os.ItemCount = 2;
    d.rec.NodeNumber = 3;
    t.clock.SetTime(14, 5, 9);
  }
  // The variables of a job's environment, by name.
  static std::map<std::string, std::string> Vars(const DetachedCommand& job) {
    // Only the first "=" splits an entry, so a value may hold more of them. A name given twice
    // would collapse into one here, which is why the number of entries is compared separately.
    std::map<std::string, std::string> vars;
    for (const std::string& e : job.environment)
      vars[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    return vars;
  }
  FakeCommandStarter starter;
};

TEST_F(DeliveryTest, WithoutADeliveryFileNothingIsDelivered) {
  EXPECT_FALSE(ReadDelivery(od).has_value());
  LoadDelivery(od);
  EXPECT_FALSE(od.os.Delivery.has_value());
  EXPECT_FALSE(OtherSpellingOfDeliverFile(d).has_value());
}

// The door looks for its delivery file by its own spelling only, so a start
// never reads a folder of many files for another; the check names one.
TEST_F(DeliveryTest, AFileOfAnotherSpellingIsNotReadButNamed) {
  t.files.Put("TALLIMAR.DELIVER", "s-nail sysop\r\n", 0600);
  EXPECT_FALSE(ReadDelivery(od).has_value());
  EXPECT_EQ(OtherSpellingOfDeliverFile(d), "TALLIMAR.DELIVER");
  // With the variable set, the file is no longer looked for by the default spelling, and there is
  // then no other spelling to report.
  t.env.vars["GATEWRIGHT_DELIVER"] = "Tallimar.Deliver";
  EXPECT_TRUE(ReadDelivery(od).has_value()) << "a name the sysop sets is found in any case";
  EXPECT_FALSE(OtherSpellingOfDeliverFile(d).has_value());
}

TEST_F(DeliveryTest, TheOneCommandLineIsReadPastCommentsAndItsProgramFound) {
  t.files.Put("tallimar.deliver",
              "# mail each order\r\n\r\n  s-nail -s 'An order' sysop\r\n# end\r\n", 0600);
  LoadDelivery(od);
  ASSERT_TRUE(od.os.Delivery.has_value());
  EXPECT_EQ(od.os.Delivery->file, "tallimar.deliver");
  EXPECT_EQ(od.os.Delivery->line, 3);
  // The words keep the name as it was typed; only program holds the path that was found.
  EXPECT_EQ(od.os.Delivery->words, (std::vector<std::string>{"s-nail", "-s", "An order", "sysop"}));
  EXPECT_EQ(od.os.Delivery->program, "/usr/bin/s-nail");
  // The program is looked for in the door's PATH, or the usual one without it.
  EXPECT_EQ(starter.searched.back(), kDefaultPath);
  t.env.vars["PATH"] = "/opt/bin:/bin";
  LoadDelivery(od);
  EXPECT_EQ(starter.searched.back(), "/opt/bin:/bin");

  // The name is given with a backslash, as on DOS, and must still find conf/deliver.txt. A file
  // its owner may only read is accepted too.
  t.env.vars["GATEWRIGHT_DELIVER"] = "conf\\deliver.txt";
  t.files.Put("conf/deliver.txt", "/srv/door/mail.sh\n", 0400);
  LoadDelivery(od);
  EXPECT_EQ(od.os.Delivery->program, "/srv/door/mail.sh");
}

// The numbers sort the refusals: 70 for a file that cannot be read or whose mode or owner is
// unfit, 2 for contents that are not exactly one plain command, and 53 for a program that is not
// found. The message gives a line only where one is at fault, so a file with no command is named
// alone.
TEST_F(DeliveryTest, UnfitDeliveryFilesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    unsigned mode;
    bool foreign;
    int readError;
    int number;
    // A part of the message that must appear, not the whole of it.
    const char* names;
  };
  const Case cases[] = {
      {"group may write", "s-nail sysop\n", 0620, false, 0, 70, "tallimar.deliver"},
      {"others may write", "s-nail sysop\n", 0602, false, 0, 70, "tallimar.deliver"},
      {"another account's", "s-nail sysop\n", 0600, true, 0, 70, "tallimar.deliver"},
      {"cannot be read", "s-nail sysop\n", 0600, false, 70, 70, "tallimar.deliver"},
      {"shell syntax", "# ok\ns-nail sysop < /dev/null\n", 0600, false, 0, 2,
       "tallimar.deliver line 2, column 14: \"<\" is shell syntax"},
      {"two commands", "s-nail a\n\ns-nail b\n", 0600, false, 0, 2,
       "tallimar.deliver line 3: a second command"},
      {"no command", "# nothing yet\n\n", 0600, false, 0, 2, "tallimar.deliver: no command line"},
      {"program not found", "\nno-such-mailer x\n", 0600, false, 0, 53,
       "tallimar.deliver line 2: the program cannot be run: no-such-mailer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files and read errors from the case before would otherwise decide this one.
    t.files.files.clear();
    t.files.read_errors.clear();
    t.files.Put("tallimar.deliver", c.text, c.mode);
    t.files.files["tallimar.deliver"].foreign = c.foreign;
    if (c.readError) t.files.read_errors["tallimar.deliver"] = c.readError;
    auto [number, detail] = Refusal();
    EXPECT_EQ(number, c.number);
    EXPECT_NE(detail.find(c.names), std::string::npos) << detail;
  }
}

// A missing default file just means no delivery, but a name the sysop has set must lead to a file,
// or the orders would go undelivered without a word.
TEST_F(DeliveryTest, ANamedDeliveryFileThatIsMissingIsRefused) {
  t.env.vars["GATEWRIGHT_DELIVER"] = "orders.deliver";
  auto [number, detail] = Refusal();
  EXPECT_EQ(number, 53);
  EXPECT_EQ(detail, "delivery file orders.deliver (GATEWRIGHT_DELIVER) is not there");
  // Empty is the same as unset.
  t.env.vars["GATEWRIGHT_DELIVER"] = "";
  EXPECT_EQ(Refusal().first, 0);
}

// An empty result means the price cannot be read as an amount, which differs from "0" for a free
// item. A single decimal is tens of cents, so "5.5" gives 550, while three decimals or a minus
// sign are refused.
TEST(CentsOf, PricesInCents) {
  struct Case {
    const char* price;
    const char* cents;
  };
  for (const Case& c :
       {Case{" $29.95", "2995"}, Case{"$30", "3000"}, Case{"5.5", "550"}, Case{"$.5", "50"},
        Case{"$1,250.00", "125000"}, Case{"0.00", "0"}, Case{"$0.07", "7"}, Case{"", ""},
        Case{"$", ""}, Case{"1.2.3", ""}, Case{"1.234", ""}, Case{"free", ""}, Case{"-5", ""}}) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(CentsOf(c.price), c.cents);
  }
}

// RecordTime holds the time first and the date as month-day-year, so the parts must be reordered,
// not just joined.
TEST(IsoTimeOf, DateAndTimeInIso8601) {
  EXPECT_EQ(IsoTimeOf(RecordTime{"14:05:09", "12-22-2026"}), "2026-12-22T14:05:09");
}

// The variable can shorten the limit but never lift it: 0, a negative number, a value over 60000
// or one with a unit such as "1s" all fall back to 60000. Blanks around the number are allowed.
TEST(DeliveryLimitMs, OnlyEverShorterThanAMinute) {
  struct Case {
    const char* value;
    int64_t ms;
  };
  for (const Case& c : {Case{"1500", 1500}, Case{" 1 ", 1}, Case{"0", 60000}, Case{"60000", 60000},
                        Case{"99999", 60000}, Case{"123456", 60000}, Case{"-5", 60000},
                        Case{"1s", 60000}, Case{"", 60000}}) {
    SCOPED_TRACE(c.value);
    FakeEnvironment env;
    env.vars["GATEWRIGHT_DELIVER_TIMEOUT_MS"] = c.value;
    EXPECT_EQ(DeliveryLimitMs(env), c.ms);
  }
  EXPECT_EQ(DeliveryLimitMs(FakeEnvironment{}), 60000);
}

TEST_F(DeliveryTest, TheCommandGetsTheOrderAndOnlyTheDoorsPlainVariables) {
  FillOrder();
  // Of these only PATH and HOME may reach the command. The timeout variable still sets the job's
  // limit, though it is not passed on itself.
  t.env.vars = {{"PATH", "/usr/bin:/bin"},
                {"HOME", "/home/bbs"},
                {"LD_PRELOAD", "/tmp/evil.so"},
                {"GATEWRIGHT_DEBUG_LOG", "/tmp/log"},
                {"BOARD_CALLER", "someone"},
                {"IFS", "x"},
                {"GATEWRIGHT_DELIVER_TIMEOUT_MS", "1500"}};
  t.files.Put("BBSTALLY.TLY", "");
  DeliveryCommand command{"tallimar.deliver", 1, {"./mail.sh", "-x"}, "/srv/door/mail.sh"};
  const RecordTime at{"14:05:09", "12-22-2026"};
  // The order is given as its time, the notice, the masked number and the path of the sealed copy.
  // That path is empty here, so TALLIMAR_SEALED must be missing from the variables.
  DetachedCommand job =
      DeliveryJob(od, command, DeliveredOrder{at, "the notice\r\n", "4111-11**-****-3333", ""});
  EXPECT_EQ(job.program, "/srv/door/mail.sh");
  EXPECT_EQ(job.args, command.words);
  EXPECT_EQ(job.input, "the notice\r\n");
  EXPECT_EQ(job.limitMs, 1500);
  EXPECT_EQ(job.graceMs, 1500);
  const std::map<std::string, std::string> expected = {
      {"PATH", "/usr/bin:/bin"},
      {"HOME", "/home/bbs"},
      {"TALLIMAR_NODE", "3"},
      {"TALLIMAR_TIME", "2026-12-22T14:05:09"},
      {"TALLIMAR_ITEM", "Silver"},
      {"TALLIMAR_AMOUNT", "2995"},
      {"TALLIMAR_MASKED_NUMBER", "4111-11**-****-3333"},
      {"TALLIMAR_LEDGER", "/srv/door/BBSTALLY.TLY"},
      {"TALLIMAR_CHARSET", "CP437"},
      {"TALLIMAR_NOTIFICATION", "/srv/door/lastcall.tly"},
  };
  // The amount comes from PriceText: " $29.95" becomes 2995. The job is built again because the
  // first one was made before the price was set.
  o().PriceText = " $29.95";
  job = DeliveryJob(od, command, DeliveredOrder{at, "", "4111-11**-****-3333", ""});
  EXPECT_EQ(Vars(job), expected);
  // Together with the map comparison this rules out a name passed twice, which the map would hide.
  EXPECT_EQ(job.environment.size(), expected.size());

  // Sealed, and the sample of --deliver-test; PATH even where the door has none.
  t.env.vars.clear();
  // The order names sealed/r.age but the folder is spelled SEALED. The command must get the
  // spelling on disk, since it opens the path itself on a file system that may tell case apart.
  t.files.Put("SEALED/r.age", "x");
  job = DeliveryJob(od, command, DeliveredOrder{at, "", "m", "sealed/r.age", true});
  std::map<std::string, std::string> vars = Vars(job);
  EXPECT_EQ(vars["TALLIMAR_SEALED"], "/srv/door/SEALED/r.age");
  EXPECT_EQ(vars["TALLIMAR_TEST"], "1");
  EXPECT_EQ(vars["PATH"], kDefaultPath);
  EXPECT_EQ(job.limitMs, kCommandLimitMs);
  EXPECT_EQ(job.graceMs, kCommandGraceMs);
}

TEST_F(DeliveryTest, ARecordedOrderIsHandedOverOnceEveryFileIsWritten) {
  FillOrder();
  od.os.Delivery = DeliveryCommand{"tallimar.deliver", 1, {"s-nail", "sysop"}, "/usr/bin/s-nail"};
  seal::Identity id = seal::NewIdentity();
  // Having a recipient turns sealing on, and only the public half of the key is given to the door.
  od.os.Recipients = {id.pub};
  // RecordStep ends the door itself, so the step returned after it is only there to give the
  // lambda the type RunStep wants. The exit code of 0 shows that it was not reached.
  StepResult r = RunStep([](OrderDoor& door) {
    RecordStep(door);
    return Step::kRecord;
  });
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(starter.started.size(), 1u);
  const DetachedCommand& job = starter.started[0].command;
  // With sealing on, the notification on disk is already masked, so the command gets the same
  // bytes as the file.
  EXPECT_EQ(job.input, t.files.Data("lastcall.tly"));
  EXPECT_NE(job.input.find("4111-11**-****-3333"), std::string::npos);
  std::map<std::string, std::string> vars = Vars(job);
  EXPECT_EQ(vars["TALLIMAR_MASKED_NUMBER"], "4111-11**-****-3333");
  ASSERT_TRUE(vars["TALLIMAR_SEALED"].starts_with("/srv/door/sealed/20261222-140509-node3-"));
  // The fake files are kept by names relative to the door's folder; substr(10) takes off
  // "/srv/door/".
  EXPECT_TRUE(t.files.Has(vars["TALLIMAR_SEALED"].substr(10)));
  // The caller's text is in the notification only.
  for (const auto& [name, value] : vars) EXPECT_EQ(value.find("$(X)"), std::string::npos) << name;
  EXPECT_EQ(std::count(job.args.begin(), job.args.end(), "sysop"), 1);
}

// With sealing off the notification holds the whole number; the command's
// input never does, and the file's path is what it gets instead.
TEST_F(DeliveryTest, TheInputIsMaskedWithSealingOffToo) {
  FillOrder();
  od.os.Delivery = DeliveryCommand{"tallimar.deliver", 1, {"s-nail", "sysop"}, "/usr/bin/s-nail"};
  StepResult r = RunStep([](OrderDoor& door) {
    RecordStep(door);
    return Step::kRecord;
  });
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(starter.started.size(), 1u);
  const DetachedCommand& job = starter.started[0].command;
  EXPECT_NE(t.files.Data("lastcall.tly").find("4111-1111-2222-3333"), std::string::npos);
  EXPECT_EQ(job.input, MaskNotice(t.files.Data("lastcall.tly")));
  EXPECT_EQ(job.input.find("4111-1111-2222-3333"), std::string::npos);
  EXPECT_EQ(Vars(job)["TALLIMAR_NOTIFICATION"], "/srv/door/lastcall.tly");
}

TEST_F(DeliveryTest, AnOrderThatIsNotRecordedIsNotDelivered) {
  FillOrder();
  od.os.Delivery = DeliveryCommand{"tallimar.deliver", 1, {"s-nail"}, "/usr/bin/s-nail"};
  for (const char* failing : {"BBSTALLY.TLY", "lastcall.tly"}) {
    SCOPED_TRACE(failing);
    // The assignment replaces the whole map, so one file fails at a time. In the second round the
    // ledger can be written and the notification still fails, which proves that the command waits
    // for both.
    t.files.write_errors = {{failing, 61}};
    EXPECT_THROW(RecordStep(od), DosError);
    EXPECT_TRUE(starter.started.empty());
  }
}

TEST_F(DeliveryTest, AFailedDeliveryLeavesOneErrorLogLineNamingNodeAndOrder) {
  FillOrder();
  od.os.Delivery = DeliveryCommand{"tallimar.deliver", 1, {"s-nail"}, "/usr/bin/s-nail"};
  RunStep([](OrderDoor& door) {
    RecordStep(door);
    return Step::kRecord;
  });
  // Without this stop, the loop below would read starter.started[0] from an empty list.
  ASSERT_EQ(starter.started.size(), 1u);
  struct Case {
    CommandEnd end;
    const char* line;
  };
  const Case cases[] = {
      {{CommandEnd::Kind::kExited, 0, 60000}, nullptr},
      {{CommandEnd::Kind::kExited, 3, 60000},
       "Gatewright: ERROR #  57  in Line delivery of node 3's order of 12-22-2026 14:05:09  ON "
       "12-22-2026 AT 14:06:00\r\n"},
      {{CommandEnd::Kind::kTimedOut, 0, 60000},
       "Gatewright: ERROR #  24  in Line delivery of node 3's order of 12-22-2026 14:05:09  ON "
       "12-22-2026 AT 14:06:00\r\n"},
      {{CommandEnd::Kind::kNotStarted, 2, 60000},
       "Gatewright: ERROR #  53  in Line delivery of node 3's order of 12-22-2026 14:05:09  ON "
       "12-22-2026 AT 14:06:00\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end.Describe());
    FakeFileService files;
    FakeClock clock;
    // The command ends 51 seconds after the order, so each line must show two times: the order's
    // own, carried in about, and the moment of the log entry.
    clock.SetTime(14, 6, 0);
    const DebugLog log;
    DeliveryEnded(c.end, starter.started[0].about, files, clock, log);
    // A command that exits with 0 has no expected line, and the error log must then stay empty.
    EXPECT_EQ(files.Data("GATEWR.ERR"), c.line ? c.line : "");
  }
}

TEST(DeliveryFailureText, NamesNodeOrderTimeAndHowTheCommandEnded) {
  EXPECT_EQ(DeliveryFailureText(2, RecordTime{"09:00:01", "01-02-2027"}, "/usr/bin/s-nail",
                                CommandEnd{CommandEnd::Kind::kTimedOut, 0, 60000}),
            "delivery of the order of node 2 at 01-02-2027 09:00:01 failed: /usr/bin/s-nail was "
            "still running after 60 s and was ended; the order is kept in the files");
}

// The full path takes the place of the first word, so "s-nail" is not shown twice. A single quote
// cannot stand inside single quotes, so it's closes them, adds an escaped quote and opens them
// again. An empty word needs '' or it would vanish from the line.
TEST(ShownCommand, QuotedWhereAShellWouldNeedIt) {
  EXPECT_EQ(ShownCommand("/usr/bin/s-nail", {"s-nail", "-s", "An order", "it's", "a$b", ""}),
            R"(/usr/bin/s-nail -s 'An order' 'it'\''s' 'a$b' '')");
}

}  // namespace
}  // namespace tallimar
