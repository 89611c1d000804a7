#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "reader_lines.h"
#include "fakes/test_door.h"
#include "text/text_lines.h"

namespace gatewright {
// The file the shared cases of readers_test.cpp read too.
std::vector<std::string> UserinfoLines() {
  return {"JOHN Q PUBLIC",
          "38400",
          "1",
          "Y",
          "Y",
          "09:05 PM",
          "0",
          "45",
          "A",
          "3",
          "4",
          "B",
          "5",
          "C",
          "JQP",
          "D",
          "4294967295",
          "7",
          " 01/30/94 "};
}

namespace {

const std::vector<std::string> kDoorSys = {"COM2:",
                                           "38400",
                                           "8",
                                           "4",
                                           "115200",
                                           "Y",
                                           "N",
                                           "N",
                                           "N",
                                           "SOMEONE ELSE",
                                           "SPRINGFIELD",
                                           "217-555-0100",
                                           "217-555-0199",
                                           "SECRET",
                                           "110",
                                           "42",
                                           "01/31/94",
                                           "3600",
                                           "90",
                                           "GR",
                                           "24",
                                           "N",
                                           "1",
                                           "1",
                                           "12/31/99",
                                           "17",
                                           "Z",
                                           "5",
                                           "9",
                                           "120",
                                           "1000",
                                           "01/01/60"};

std::vector<std::string> Fixture() { return UserinfoLines(); }

class UserinfoTest : public ::testing::Test {
 protected:
  /// Reads DOOR.SYS and then USERINFO.DAT of the same directory, as start-up does.
  CallerRecord Read(const std::string& userinfo, const std::string& name = "NODE1/USERINFO.DAT") {
    t_ = std::make_unique<TestDoor>();
    t_->files.Put("NODE1/DOOR.SYS", Lines(kDoorSys));
    t_->files.Put(name, userinfo);
    t_->door.rec.DropFilePath = "NODE1/DOOR.SYS";
    ReadDoorSys(t_->door);
    door_sys_ = t_->door.rec;
    t_->door.rec.DropFilePath = "NODE1/USERINFO.DAT";
    ReadUserinfoDat(t_->door);
    return t_->door.rec;
  }
  std::unique_ptr<TestDoor> t_;
  CallerRecord door_sys_;
};

TEST_F(UserinfoTest, FillsItsFieldsOnTopOfDoorSys) {
  CallerRecord got = Read(Lines(Fixture()));
  CallerRecord e = door_sys_;
  e.DropFilePath = "NODE1/USERINFO.DAT";
  e.DropFileKind = DropKind::kUserinfoDat;
  e.UserName = "JOHN Q PUBLIC";
  e.BaudRate = "38400";
  e.CallInfoLine27 = "1";
  e.AnsiSupportedText = "Y";
  e.ErrorCorrected = 1;
  e.LogonTimeLine = "09:05 PM";
  e.LogonTimeText = "09:05";
  e.LogonMinute = 545;
  e.CallInfoLine10 = "0";
  e.TimeLeftAtEntry = 45;
  e.UserInfoLine9 = "A";
  e.UserInfoLine10 = 3;
  e.UserInfoLine11 = 4;
  e.UserInfoLine12 = "B";
  e.UserInfoLine13 = 5;
  e.CallInfoLine36 = "C";
  e.UserAlias = "JQP";
  e.UserInfoLine16 = "D";
  e.UserInfoLine17 = 2147483647;
  e.UserInfoLine18 = 7;
  e.LastFileScanDate = "01/30/94";
  e.ClampedLines.push_back({DropKind::kUserinfoDat, 17, "4294967295", 2147483647});
  EXPECT_EQ(RecordDiff(e, got), "");
  // Port, node, security and the toggles stay as DOOR.SYS gave them.
  EXPECT_EQ(got.ComPort, 2);
  EXPECT_EQ(got.NodeNumber, 4);
  EXPECT_EQ(got.SecurityLevel, 110);
}

TEST_F(UserinfoTest, LocalSpeedTurnsARemoteDoorSysLocal) {
  auto lines = Fixture();
  lines[1] = "LOCAL";
  CallerRecord r = Read(Lines(lines));
  EXPECT_EQ(r.BaudRate, "LOCAL");
  EXPECT_EQ(r.ComPort, 2);
  EXPECT_EQ(r.BaudRateText, "38400");
}

TEST_F(UserinfoTest, RoundTripWritesOnlyUserinfo) {
  CallerRecord first = Read(Lines(Fixture()));
  t_->door.rec.TimeLeft = 40;
  WriteUserinfoDat(t_->door);
  auto expected = Fixture();
  expected[7] = "40";
  expected[18] = "01/30/94";
  EXPECT_EQ(SplitTextLines(t_->files.Data("NODE1/USERINFO.DAT")), expected);
  EXPECT_EQ(t_->files.Data("NODE1/DOOR.SYS"), Lines(kDoorSys));

  std::string written = t_->files.Data("NODE1/USERINFO.DAT");
  CallerRecord again = Read(written);
  first.TimeLeftAtEntry = 40;
  first.TimeLeft = 0;
  EXPECT_EQ(RecordDiff(first, again), "");
}

}  // namespace
}  // namespace gatewright
