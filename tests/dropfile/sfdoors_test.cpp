#include <gtest/gtest.h>

#include <functional>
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
std::vector<std::string> SfdoorsLines() {
  return {"17",
          "JOHN Q PUBLIC",
          "SECRET",
          "JOHN",
          "38400",
          "1",
          "60",
          "1000",
          "FALSE",
          "TRUE",
          "110",
          "5",
          "9",
          "90",
          "34200",
          "2",
          "FALSE",
          "TRUE",
          "FALSE",
          "FALSE",
          "TRUE",
          "1",
          "0",
          "3",
          "4294967295",
          "3",
          "1000",
          "120",
          "500",
          "800",
          "217-555-0100",
          "SPRINGFIELD",
          "EXTRA"};
}

namespace {

std::vector<std::string> Fixture() { return SfdoorsLines(); }

CallerRecord ReadSf(TestDoor& t, const std::string& data,
                    const std::string& name = "NODE1/SFDOORS.DAT") {
  t.files.Put(name, data);
  t.door.rec.DropFilePath = "NODE1/SFDOORS.DAT";
  ReadSfdoorsDat(t.door);
  return t.door.rec;
}

TEST(SfdoorsTest, FillsEveryField) {
  TestDoor t;
  t.clock.SetDate(4, 15, 1993);
  CallerRecord got = ReadSf(t, Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/SFDOORS.DAT";
  e.DropFileKind = DropKind::kSfdoorsDat;
  e.LocalDisplay = -1;
  e.LastCallDate = "04-15-93";
  e.LogonMinute = 720;  // the clock's, not line 15's
  e.TimesOn = 1;
  e.UserRecordNumber = 17;
  e.UserName = "JOHN Q PUBLIC";
  e.UserPassword = "SECRET";
  e.FirstName = "JOHN";
  e.BaudRate = "38400";
  e.ComPort = 1;
  e.TimeLeftAtEntry = 60;
  e.SfDoorsLine8 = 1000;
  e.SfDoorsLine9 = "FALSE";
  e.SfDoorsLine10 = "TRUE";
  e.AnsiOn = e.ColorOn = -1;
  e.SecurityLevel = 110;
  e.Uploads = 5;
  e.Downloads = 9;
  e.TimeAllowedMinutes = 90;
  e.LogonSeconds = 34200;
  e.LogonTimeText = "9:30";
  e.SfDoorsLine16 = 2;
  e.SfDoorsLine17 = "FALSE";
  e.SfDoorsLine18 = "TRUE";
  e.SfDoorsLine19 = "FALSE";
  e.SfDoorsLine20 = "FALSE";
  e.ErrorCorrected = 1;
  e.SfDoorsLine22 = "1";
  e.SfDoorsLine23 = "0";
  e.NodeNumber = 3;
  e.SfDoorsLine25 = 2147483647;
  e.FilesToday = 3;
  e.DownloadKLimit = 1000;
  e.DownloadKToday = 120;
  e.UploadKTotal = 500;
  e.DownloadKTotal = 800;
  e.HomePhone = "217-555-0100";
  e.UserCity = "SPRINGFIELD";
  e.SfDoorsLine33 = "EXTRA";
  e.ClampedLines = {{DropKind::kSfdoorsDat, 25, "4294967295", 2147483647}};
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST(SfdoorsTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {5, "0", [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {5, "", [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {10, "true", [](auto& r) { EXPECT_EQ(r.AnsiOn, -1); }},
      {10, "FALSE",
       [](auto& r) {
         EXPECT_EQ(r.AnsiOn, 0);
         EXPECT_EQ(r.ColorOn, 0);
       }},
      {15, "32700", [](auto& r) { EXPECT_EQ(r.LogonTimeText, "9:5"); }},
      {15, "0", [](auto& r) { EXPECT_EQ(r.LogonTimeText, "0:0"); }},
      {21, "True", [](auto& r) { EXPECT_EQ(r.ErrorCorrected, 1); }},
      {21, "YES", [](auto& r) { EXPECT_EQ(r.ErrorCorrected, 0); }},
      {6, "0", [](auto& r) { EXPECT_EQ(r.ComPort, 0); }},  // no range test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    TestDoor t;
    c.check(ReadSf(t, Lines(lines)));
  }
}

TEST(SfdoorsTest, RoundTripKeepsTheUnlimitedLine) {
  TestDoor t;
  CallerRecord first = ReadSf(t, Lines(Fixture()));
  t.door.rec.TimeLeft = 45;
  WriteSfdoorsDat(t.door);
  auto expected = Fixture();
  expected[6] = "45";
  EXPECT_EQ(SplitTextLines(t.files.Data("NODE1/SFDOORS.DAT")), expected);

  TestDoor again;
  CallerRecord second = ReadSf(again, t.files.Data("NODE1/SFDOORS.DAT"));
  first.TimeLeftAtEntry = 45;
  first.TimeLeft = 0;
  EXPECT_EQ(RecordDiff(first, second), "");
}

TEST(SfdoorsTest, LocalSpeedAndErrorCorrectionAreWrittenInTheirForms) {
  TestDoor t;
  auto lines = Fixture();
  lines.resize(32);
  lines[4] = "0";
  lines[20] = "FALSE";
  ReadSf(t, Lines(lines));
  WriteSfdoorsDat(t.door);
  auto out = SplitTextLines(t.files.Data("NODE1/SFDOORS.DAT"));
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[4], "0");
  EXPECT_EQ(out[20], "FALSE");
}

}  // namespace
}  // namespace gatewright
