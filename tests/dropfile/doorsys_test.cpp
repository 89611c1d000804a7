#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "reader_lines.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"
#include "text/text_lines.h"

namespace gatewright {
// The file the shared cases of readers_test.cpp read too.
std::vector<std::string> DoorSysLines() {
  return {"COM1:",
          "38400",
          "8",
          "1",
          "115200",
          "Y",
          "N",
          "Y",
          "N",
          "JOHN Q PUBLIC",
          "SPRINGFIELD",
          "217-555-0100",
          "217-555-0199",
          "SECRET",
          "110",
          "42",
          "01/31/94",
          "3600",
          "60",
          "GR",
          "24",
          "N",
          "1,2,3",
          "2",
          "12/31/99",
          "17",
          "Z",
          "5",
          "9",
          "120",
          "4294967295",
          "01/01/60",
          "C:\\BBS\\MAIN",
          "C:\\BBS\\GEN",
          "SYSOP SAM",
          "JQP",
          "02:30",
          "Y",
          "Y",
          "Y",
          "7",
          "0",
          "01/30/94",
          "9:05",
          "18:40",
          "99999",
          "3",
          "500",
          "800",
          "LIKES DOORS",
          "4",
          "2"};
}

namespace {

std::vector<std::string> Fixture() { return DoorSysLines(); }

class DoorSysTest : public ::testing::Test {
 protected:
  /// Reads `data` as NODE1/DOOR.SYS (stored under `name`) on a fresh door.
  CallerRecord Read(const std::string& data, const std::string& name = "NODE1/DOOR.SYS") {
    t_ = std::make_unique<TestDoor>();
    t_->files.Put(name, data);
    t_->door.rec.DropFilePath = "NODE1/DOOR.SYS";
    ReadDoorSys(t_->door);
    return t_->door.rec;
  }
  std::vector<std::string> Written() { return SplitTextLines(t_->files.Data("NODE1/DOOR.SYS")); }
  std::unique_ptr<TestDoor> t_;
};

TEST_F(DoorSysTest, FillsEveryFieldOfTheFullFile) {
  CallerRecord got = Read(Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/DOOR.SYS";
  e.DropFileKind = DropKind::kDoorSys;
  e.ComPortText = "COM1:";
  e.ComPort = 1;
  e.BaudRateText = e.BaudRate = "38400";
  e.DataBits = 8;
  e.NodeNumber = 1;
  e.DteRate = "115200";
  e.LocalDisplay = -1;
  e.PageBellOn = -1;
  e.UserName = "JOHN Q PUBLIC";
  e.UserCity = "SPRINGFIELD";
  e.HomePhone = "217-555-0100";
  e.BusinessPhone = "217-555-0199";
  e.UserPassword = "SECRET";
  e.SecurityLevel = 110;
  e.TimesOn = 42;
  e.LastCallDate = "01-31-94";
  e.SecondsLeftText = "3600";
  e.TimeLeftAtEntry = 60;
  e.GraphicsText = "GR";
  e.ColorOn = -1;
  e.PageLength = 24;
  e.ExpertMode = "N";
  e.ConferencesJoined = "1,2,3";
  e.ConferenceNumber = "2";
  e.ExpirationDate = "12/31/99";
  e.UserRecordNumber = 17;
  e.DefaultProtocol = "Z";
  e.Uploads = 5;
  e.Downloads = 9;
  e.DownloadKToday = 120;
  e.DownloadKLimit = 2147483647;
  e.BirthDate = "01/01/60";
  e.MainDirPath = "C:\\BBS\\MAIN";
  e.GenDirPath = "C:\\BBS\\GEN";
  e.BbsSysopName = "SYSOP SAM";
  e.UserAlias = "JQP";
  e.EventTime = "02:30";
  e.ErrorCorrected = 1;
  e.AnsiSupportedText = "Y";
  e.RecordLockingText = "Y";
  e.DefaultColor = 7;
  e.LastFileScanDate = "01/30/94";
  e.LogonTimeText = "9:05";
  e.LogonMinute = 545;  // "9:" gives 9, "05" gives 5
  e.LastCallTime = "18:40";
  e.MaxDailyFiles = 32767;
  e.FilesToday = 3;
  e.UploadKTotal = 500;
  e.DownloadKTotal = 800;
  e.UserComment = "LIKES DOORS";
  e.DoorsOpened = 4;
  e.MessagesLeft = 2;
  e.ClampedLines = {{DropKind::kDoorSys, 31, "4294967295", 2147483647}, {DropKind::kDoorSys, 46, "99999", 32767}};
  EXPECT_EQ(RecordDiff(e, got), "");
  EXPECT_EQ(got.AnsiOn, 0);  // DOOR.SYS leaves ANSI to the detection
}

TEST_F(DoorSysTest, PortAndSpeedLines) {
  struct Case {
    const char* port;
    const char* speed;
    int16_t com_port;
    const char* baud_rate;
  };
  const Case cases[] = {
      {"COM0:", "2400", 0, "LOCAL"},   // no port: a local call, line 2 kept for the write-back
      {"COM2:", "0", 2, "0"},          // speed 0 on a good port stays remote
      {"com3", "19200", 3, "19200"},   // any case
      {"1", "38400", 1, "38400"},      // a bare number is the port itself
      {"COM16", "38400", 0, "LOCAL"},  // beyond 15
      {"", "38400", 0, "LOCAL"},      {"CO", "38400", 0, "LOCAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " / " + c.speed);
    auto lines = Fixture();
    lines[0] = c.port;
    lines[1] = c.speed;
    CallerRecord r = Read(Lines(lines));
    EXPECT_EQ(r.ComPort, c.com_port);
    EXPECT_EQ(r.BaudRate, c.baud_rate);
    EXPECT_EQ(r.BaudRateText, c.speed);
    EXPECT_EQ(r.ComPortText, c.port);
  }
}

TEST_F(DoorSysTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {17, "", [](auto& r) { EXPECT_EQ(r.LastCallDate, "--"); }},
      {20, "gr", [](auto& r) { EXPECT_EQ(r.ColorOn, 0); }},
      {20, "NG", [](auto& r) { EXPECT_EQ(r.ColorOn, 0); }},
      {6, "y", [](auto& r) { EXPECT_EQ(r.LocalDisplay, 0); }},
      {38, "N", [](auto& r) { EXPECT_EQ(r.ErrorCorrected, 0); }},
      {4, "-3", [](auto& r) { EXPECT_EQ(r.NodeNumber, -3); }},  // no lower limit
      {44, "23:59", [](auto& r) { EXPECT_EQ(r.LogonMinute, 1439); }},
      {15, "  250  ", [](auto& r) { EXPECT_EQ(r.SecurityLevel, 250); }},
      {10, "  JOHN Q PUBLIC  ", [](auto& r) { EXPECT_EQ(r.UserName, "JOHN Q PUBLIC"); }},
      {19, "99999",
       [](auto& r) {
         EXPECT_EQ(r.TimeLeftAtEntry, 32767);
         EXPECT_EQ(r.ClampedLines.front(), (ClampedLine{DropKind::kDoorSys, 19, "99999", 32767}));
       }},
      {19, "-40000", [](auto& r) { EXPECT_EQ(r.TimeLeftAtEntry, -32768); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    c.check(Read(Lines(lines)));
  }
}

TEST_F(DoorSysTest, OlderShortFileLeavesTheRestEmptyAndTakesTheLogonTimeFromTheClock) {
  auto lines = Fixture();
  lines.resize(31);
  t_ = nullptr;
  CallerRecord r = Read(Lines(lines));
  EXPECT_EQ(r.DownloadKLimit, 2147483647);
  EXPECT_EQ(r.BirthDate, "");
  EXPECT_EQ(r.UserAlias, "");
  EXPECT_EQ(r.ErrorCorrected, 0);
  EXPECT_EQ(r.MessagesLeft, 0);
  EXPECT_EQ(r.LogonTimeText, "12:00");  // the fake clock
  EXPECT_EQ(r.LogonMinute, 720);

  // Too short to name the caller and the time left: no blank caller.
  for (const std::string& data : {std::string(), std::string("\x1a"), std::string("\0\xff\r", 3)}) {
    try {
      Read(data);
      ADD_FAILURE() << "a drop file of no caller was read";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 62);
    }
  }
}

TEST_F(DoorSysTest, RoundTripChangesOnlyTheTimeLeft) {
  CallerRecord first = Read(Lines(Fixture()));
  t_->door.rec.TimeLeft = 50;
  t_->door.rec.MinutesUsed = 10;
  WriteDoorSys(t_->door);
  std::vector<std::string> out = Written();
  ASSERT_EQ(out.size(), 52u);
  auto expected = Fixture();
  expected[16] = "01-31-94";
  expected[18] = "50";
  EXPECT_EQ(out, expected);  // clamped lines 31 and 46 come back as read

  TestDoor again;
  again.files.Put("NODE1/DOOR.SYS", t_->files.Data("NODE1/DOOR.SYS"));
  again.door.rec.DropFilePath = "NODE1/DOOR.SYS";
  ReadDoorSys(again.door);
  first.TimeLeftAtEntry = 50;
  first.TimeLeft = 0;
  first.MinutesUsed = 0;
  EXPECT_EQ(RecordDiff(first, again.door.rec), "");
}

TEST_F(DoorSysTest, SysopChangesAreWritten) {
  Read(Lines(Fixture()));
  CallerRecord& r = t_->door.rec;
  r.SecurityLevel = 111;
  r.LocalDisplay = 0;
  r.PrinterOn = -1;
  r.TimeLeft = 70;          // the sysop gave 10 minutes
  r.MaxDailyFiles = 32766;  // a clamped value the door changed is written as a number
  WriteDoorSys(t_->door);
  auto out = Written();
  EXPECT_EQ(out[14], "111");
  EXPECT_EQ(out[5], "N");
  EXPECT_EQ(out[6], "Y");
  EXPECT_EQ(out[18], "70");
  EXPECT_EQ(out[45], "32766");
  EXPECT_EQ(out[30], "4294967295");
}

TEST_F(DoorSysTest, WrittenLengthFollowsTheDirectoryLines) {
  struct Case {
    const char* name;
    size_t keep;     // lines of the file read
    int blank_line;  // a line made empty, 0 for none
    size_t written;
  };
  const Case cases[] = {
      {"31-line file", 31, 0, 32},
      {"line 33 empty", 52, 33, 32},
      {"line 34 empty", 52, 34, 33},
      {"full", 52, 0, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = Fixture();
    lines.resize(c.keep);
    if (c.blank_line) lines[c.blank_line - 1] = "";
    Read(Lines(lines));
    WriteDoorSys(t_->door);
    auto out = Written();
    EXPECT_EQ(out.size(), c.written);
    if (c.keep == 31) {
      EXPECT_EQ(out[31], "");
    }
  }
}

TEST_F(DoorSysTest, RewrittenUnderTheFoundNameWithItsModeAndCrLf) {
  t_ = std::make_unique<TestDoor>();
  t_->files.Put("node1/door.sys", Lines(Fixture(), "\n"), 0640);
  t_->door.rec.DropFilePath = "NODE1/DOOR.SYS";
  ReadDoorSys(t_->door);
  t_->door.rec.TimeLeft = 60;
  WriteDoorSys(t_->door);
  ASSERT_EQ(t_->files.files.count("node1/door.sys"), 1u);
  EXPECT_EQ(t_->files.files.count("NODE1/DOOR.SYS"), 0u);
  EXPECT_EQ(t_->files.files["node1/door.sys"].mode, 0640u);
  auto expected = Fixture();
  expected[16] = "01-31-94";
  EXPECT_EQ(t_->files.files["node1/door.sys"].data, Lines(expected));
}

}  // namespace
}  // namespace gatewright
