#include <gtest/gtest.h>

#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

const std::string kLine = "A JOHN PUBLIC;JR X 19200,ARQ ANSI 01-31-94 60 45 XX 09:50";

class GtuserTest : public ::testing::Test {
 protected:
  CallerRecord Read(const std::string& data, const std::string& name = "NODE1/GTUSER.BBS") {
    t_ = std::make_unique<TestDoor>();
    t_->clock.SetTime(10, 0, 0);
    t_->files.Put(name, data);
    t_->door.rec.DropFilePath = "NODE1/GTUSER.BBS";
    // Start-up's values from the configuration file.
    t_->door.rec.ComPortText = "2";
    t_->door.rec.ComPort = 2;
    t_->door.rec.NodeNumber = 3;
    ReadGtuserBbs(t_->door);
    return t_->door.rec;
  }
  std::unique_ptr<TestDoor> t_;
};

TEST_F(GtuserTest, FillsEveryFieldOfTheLine) {
  CallerRecord got = Read(kLine + "\r\n");
  CallerRecord e;
  e.DropFilePath = "NODE1/GTUSER.BBS";
  e.DropFileKind = DropKind::kGtuserBbs;
  e.ComPortText = "2";
  e.ComPort = 2;
  e.NodeNumber = 3;
  e.SecurityLevel = 52;
  e.FirstName = "JOHN";
  e.LastName = "PUBLIC JR";
  e.UserName = "JOHN PUBLIC JR";
  e.DteRate = "19200";
  e.BaudRate = "ARQ";
  e.ColorOn = -1;
  e.LastCallDate = "01-31-94";
  e.LogonTimeText = "09:50";
  e.LogonMinute = 590;
  e.TimeLeftAtEntry = 35;  // the smaller 45, less 10 minutes since log-on
  e.LocalDisplay = -1;
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST_F(GtuserTest, SecurityFromTheFirstCharacter) {
  struct Case {
    const char* first;
    int32_t security;
  };
  const Case cases[] = {{"A", 52}, {"Z", 27}, {"a", 26}, {"z", 1},    {"0", 62},
                        {"9", 53}, {"!", 63}, {"~", 63}, {"\xe9", 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(Read(std::string(c.first) + kLine.substr(1)).SecurityLevel, c.security);
  }
  EXPECT_EQ(Read("   \r\n").SecurityLevel, 63);  // a blank line: nothing but blanks
}

TEST_F(GtuserTest, SpeedField) {
  struct Case {
    const char* field;
    const char* baud;
    const char* dte;
  };
  const Case cases[] = {{"19200,ARQ", "ARQ", "19200"},
                        {"38400", "38400", ""},
                        {"LOCAL", "LOCAL", ""},
                        {"0,LOCAL", "LOCAL", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string line = "A JOHN PUBLIC X " + std::string(c.field) + " ANSI 01-31-94 60 45 XX 09:50";
    CallerRecord r = Read(line);
    EXPECT_EQ(r.BaudRate, c.baud);
    EXPECT_EQ(r.DteRate, c.dte);
  }
}

TEST_F(GtuserTest, TimeLeftCountsFromTheLogonAlsoAcrossMidnight) {
  EXPECT_EQ(Read(kLine).TimeLeftAtEntry, 35);
  t_ = std::make_unique<TestDoor>();
  t_->clock.SetTime(0, 5, 0);
  t_->files.Put("GTUSER.BBS", "A JOHN PUBLIC X 2400 ANSI 01-31-94 60 45 XX 23:55");
  t_->door.rec.DropFilePath = "GTUSER.BBS";
  ReadGtuserBbs(t_->door);
  EXPECT_EQ(t_->door.rec.TimeLeftAtEntry, 35);  // 10 minutes since log-on, not a day of credit
}

TEST_F(GtuserTest, SeventhBlankPassesOverABlankRightAfterTheSixth) {
  // An empty date field: the blank right after the sixth is passed over.
  CallerRecord r = Read("A JOHN PUBLIC X 2400 ANSI  60 45 XX 09:50");
  EXPECT_EQ(r.LastCallDate, "60");
  // Minutes A is then "45" and minutes B "XX", which gives 0: the smaller, less 10.
  EXPECT_EQ(r.TimeLeftAtEntry, -10);
}

TEST_F(GtuserTest, FewerThanNineBlanksGiveEmptyFields) {
  CallerRecord r = Read("A JOHN PUBLIC");
  EXPECT_EQ(r.FirstName, "JOHN");
  EXPECT_EQ(r.LastName, "");
  EXPECT_EQ(r.BaudRate, "");
  EXPECT_EQ(r.UserName, "JOHN ");
  CallerRecord none = Read("A");
  EXPECT_EQ(none.FirstName, "");
  EXPECT_EQ(none.SecurityLevel, 52);
}

TEST_F(GtuserTest, AnsiOnlyInCapitalsAndLineEndsDoNotMatter) {
  std::string lower = kLine;
  lower.replace(lower.find("ANSI"), 4, "ansi");
  EXPECT_EQ(Read(lower).ColorOn, 0);
  CallerRecord crlf = Read(kLine + "\r\n");
  EXPECT_EQ(RecordDiff(crlf, Read(kLine + "\n", "node1/gtuser.bbs")), "");
  EXPECT_EQ(RecordDiff(crlf, Read(kLine + "\nSECOND LINE\r\n")), "");
}

TEST_F(GtuserTest, EmptyFileIsInputPastEnd) {
  try {
    Read("");
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 62);
    EXPECT_EQ(e.location, 45);
  }
  EXPECT_EQ(t_->door.rec.UserName, "");
}

TEST_F(GtuserTest, IsNotWrittenBack) {
  Read(kLine + "\r\n");
  EXPECT_TRUE(WriteDropFile(t_->door));
  EXPECT_EQ(t_->files.Data("NODE1/GTUSER.BBS"), kLine + "\r\n");
}

}  // namespace
}  // namespace gatewright
