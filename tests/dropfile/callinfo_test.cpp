#include <gtest/gtest.h>

#include <functional>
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
std::vector<std::string> CallinfoLines() {
  return {"JOHN Q PUBLIC",
          "0",
          "SPRINGFIELD",
          "110",
          "60",
          "COLOR",
          "SECRET",
          "17",
          "5",
          "0",
          "09:05:33",
          "1,2,3",
          "3",
          "4294967295",
          "120",
          "0",
          "217-555-0100",
          "01/31/94 18:40",
          "N",
          "Z",
          "01/30/94",
          "42",
          "24",
          "Y",
          "5",
          "9",
          "1",
          "REMOTE",
          "COM1",
          "01/01/60",
          "38400",
          "16550",
          "V.42bis/MNP5",
          "ALT",
          "3",
          "END"};
}

namespace {

std::vector<std::string> Fixture() { return CallinfoLines(); }

class CallinfoTest : public ::testing::Test {
 protected:
  CallerRecord Read(const std::string& data, const std::string& name = "NODE1/CALLINFO.BBS") {
    t_ = std::make_unique<TestDoor>();
    t_->files.Put(name, data);
    t_->door.rec.DropFilePath = "NODE1/CALLINFO.BBS";
    ReadCallinfoBbs(t_->door);
    return t_->door.rec;
  }
  std::unique_ptr<TestDoor> t_;
};

TEST_F(CallinfoTest, FillsEveryFieldOfTheFullFile) {
  CallerRecord got = Read(Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/CALLINFO.BBS";
  e.DropFileKind = DropKind::kCallinfoBbs;
  e.UserName = "JOHN Q PUBLIC";
  e.BaudRate = "2400";
  e.UserCity = "SPRINGFIELD";
  e.SecurityLevel = 110;
  e.TimeLeftAtEntry = 60;
  e.GraphicsText = "COLOR";
  e.ColorOn = -1;
  e.UserPassword = "SECRET";
  e.UserRecordNumber = 17;
  e.MinutesUsed = 5;
  e.CallInfoLine10 = "0";
  e.LogonTimeLine = "09:05:33";
  e.LogonTimeText = "09:05";
  e.LogonMinute = 545;
  e.ConferencesJoined = "1,2,3";
  e.FilesToday = 3;
  e.DownloadKLimit = 2147483647;
  e.DownloadKToday = 120;
  e.HomePhone = "217-555-0100";
  e.CallInfoLine18 = "01/31/94 18:40";
  e.LastCallDate = "01-31-94";
  e.ExpertMode = "N";
  e.DefaultProtocol = "Z";
  e.LastFileScanDate = "01/30/94";
  e.TimesOn = 42;
  e.PageLength = 24;
  e.CallInfoLine24 = "Y";
  e.Uploads = 5;
  e.Downloads = 9;
  e.CallInfoLine27 = "1";
  e.CallInfoLine28 = "REMOTE";
  e.ComPortText = "COM1";
  e.ComPort = 1;
  e.BirthDate = "01/01/60";
  e.DteRate = "38400";
  e.CallInfoLine32 = "16550";
  e.CallInfoLine33 = "V.42bis/MNP5";
  e.ErrorCorrected = -1;
  e.CallInfoLine34 = "ALT";
  e.NodeNumber = 3;
  e.CallInfoLine36 = "END";
  e.LocalDisplay = -1;
  e.ClampedLines = {{DropKind::kCallinfoBbs, 14, "4294967295", 2147483647}};
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST_F(CallinfoTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {2, "1", [](auto& r) { EXPECT_EQ(r.BaudRate, "300"); }},
      {2, "2", [](auto& r) { EXPECT_EQ(r.BaudRate, "1200"); }},
      {2, "3", [](auto& r) { EXPECT_EQ(r.BaudRate, "9600"); }},
      {2, "4", [](auto& r) { EXPECT_EQ(r.BaudRate, "19200"); }},
      {2, "5", [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {2, "38400", [](auto& r) { EXPECT_EQ(r.BaudRate, "38400"); }},
      {2, "6", [](auto& r) { EXPECT_EQ(r.BaudRate, "6"); }},
      {28, "local", [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {29, "COM0",
       [](auto& r) {
         EXPECT_EQ(r.ComPort, 0);
         EXPECT_EQ(r.BaudRate, "LOCAL");
       }},
      {29, "2",
       [](auto& r) {
         EXPECT_EQ(r.ComPort, 2);
         EXPECT_EQ(r.BaudRate, "2400");
       }},
      {6, "color", [](auto& r) { EXPECT_EQ(r.ColorOn, 0); }},
      {11, " 9:05",
       [](auto& r) {  // trimmed line, then its first five characters trimmed
         EXPECT_EQ(r.LogonTimeText, "9:05");
         EXPECT_EQ(r.LogonMinute, 545);
       }},
      {18, "1/31/1994", [](auto& r) { EXPECT_EQ(r.LastCallDate, "1-31-199"); }},
      {33, "V.42", [](auto& r) { EXPECT_EQ(r.ErrorCorrected, 0); }},
      {35, "0", [](auto& r) { EXPECT_EQ(r.NodeNumber, 1); }},
      {35, "-4", [](auto& r) { EXPECT_EQ(r.NodeNumber, 1); }},
      {35, "", [](auto& r) { EXPECT_EQ(r.NodeNumber, 1); }},
      {31, "", [](auto& r) { EXPECT_EQ(r.DteRate, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    c.check(Read(Lines(lines)));
  }
}

TEST_F(CallinfoTest, ThirtyLineFileGivesNodeOneAndNoDteRate) {
  auto lines = Fixture();
  lines.resize(30);
  CallerRecord r = Read(Lines(lines));
  EXPECT_EQ(r.NodeNumber, 1);
  EXPECT_EQ(r.DteRate, "");
  EXPECT_EQ(r.ErrorCorrected, 0);
  EXPECT_EQ(r.CallInfoLine36, "");
  EXPECT_EQ(r.LocalDisplay, -1);
}

TEST_F(CallinfoTest, RoundTripChangesOnlyTheTimeFields) {
  CallerRecord first = Read(Lines(Fixture()));
  t_->door.rec.TimeLeft = 50;
  t_->door.rec.MinutesUsed = 12;
  WriteCallinfoBbs(t_->door);
  auto out = SplitTextLines(t_->files.Data("NODE1/CALLINFO.BBS"));
  auto expected = Fixture();
  expected[4] = "50";
  expected[8] = "12";
  EXPECT_EQ(out, expected);

  TestDoor again;
  again.files.Put("NODE1/CALLINFO.BBS", t_->files.Data("NODE1/CALLINFO.BBS"));
  again.door.rec.DropFilePath = "NODE1/CALLINFO.BBS";
  ReadCallinfoBbs(again.door);
  first.TimeLeftAtEntry = 50;
  first.MinutesUsed = 12;
  first.TimeLeft = 0;
  EXPECT_EQ(RecordDiff(first, again.door.rec), "");
}

TEST_F(CallinfoTest, SpeedIsWrittenAsItsCode) {
  struct Case {
    const char* baud_rate;
    const char* line2;
  };
  const Case cases[] = {{"2400", "0"},  {"300", "1"},   {"1200", "2"},      {"9600", "3"},
                        {"19200", "4"}, {"LOCAL", "5"}, {"38400", "38400"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud_rate);
    Read(Lines(Fixture()));
    t_->door.rec.BaudRate = c.baud_rate;
    WriteCallinfoBbs(t_->door);
    auto out = SplitTextLines(t_->files.Data("NODE1/CALLINFO.BBS"));
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[1], c.line2);
  }
}

TEST_F(CallinfoTest, ShortFileIsWrittenBackWithAll36Lines) {
  auto lines = Fixture();
  lines.resize(30);
  Read(Lines(lines));
  WriteCallinfoBbs(t_->door);
  auto out = SplitTextLines(t_->files.Data("NODE1/CALLINFO.BBS"));
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out[34], "1");
}

}  // namespace
}  // namespace gatewright
