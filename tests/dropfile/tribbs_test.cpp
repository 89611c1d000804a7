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
std::vector<std::string> TribbsLines() {
  return {"17",
          "JOHN Q PUBLIC",
          "SECRET",
          "110",
          " N ",
          "Y ",
          "60",
          "217-555-0100",
          "SPRINGFIELD",
          "01/01/60",
          "2",
          "1",
          "38400",
          "115200",
          "MNP",
          "Y",
          "TALLIMAR TEST BBS",
          "  SAM SYSOP  "};
}

namespace {

std::vector<std::string> Fixture() { return TribbsLines(); }

CallerRecord ReadTri(TestDoor& t, const std::string& data,
                     const std::string& name = "NODE1/TRIBBS.SYS") {
  t.files.Put(name, data);
  t.door.rec.DropFilePath = "NODE1/TRIBBS.SYS";
  t.door.rec.SysopFirstName = "CONFIG";
  t.door.rec.SysopLastName = "NAME";
  t.door.rec.SysopName = "CONFIG NAME";
  ReadTribbsSys(t.door);
  return t.door.rec;
}

TEST(TribbsTest, FillsEveryField) {
  TestDoor t;
  CallerRecord got = ReadTri(t, Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/TRIBBS.SYS";
  e.DropFileKind = DropKind::kTribbsSys;
  e.UserRecordNumber = 17;
  e.UserName = "JOHN Q PUBLIC";
  e.FirstName = "JOHN";
  e.UserPassword = "SECRET";
  e.SecurityLevel = 110;
  e.ExpertMode = "N";
  e.AnsiOn = -1;
  e.TimeLeftAtEntry = 60;
  e.HomePhone = "217-555-0100";
  e.UserCity = "SPRINGFIELD";
  e.BirthDate = "01/01/60";
  e.NodeNumber = 2;
  e.ComPort = 1;
  e.BaudRate = "38400";
  e.DteRate = "115200";
  e.TriBbsLine15 = "MNP";
  e.ErrorCorrected = -1;
  e.BbsName = "TALLIMAR TEST BBS";
  e.SysopName = "SAM SYSOP";  // only the name: the configuration's two halves stay
  e.SysopFirstName = "CONFIG";
  e.SysopLastName = "NAME";
  e.LocalDisplay = -1;
  e.LogonTimeText = "12:00";
  e.LogonMinute = 720;
  e.TimesOn = 1;
  e.LastCallDate = "01-01-80";
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST(TribbsTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {13, "0",
       [](auto& r) {
         EXPECT_EQ(r.BaudRate, "LOCAL");
         EXPECT_EQ(r.DteRate, "115200");
       }},
      {14, "0", [](auto& r) { EXPECT_EQ(r.DteRate, "38400"); }},
      {13, " 0", [](auto& r) { EXPECT_EQ(r.BaudRate, " 0"); }},  // not trimmed, not "0"
      {2, "JOHN", [](auto& r) { EXPECT_EQ(r.FirstName, ""); }},
      {2, "JOHN Q PUBLIC ", [](auto& r) { EXPECT_EQ(r.UserName, "JOHN Q PUBLIC "); }},
      {6, "N", [](auto& r) { EXPECT_EQ(r.AnsiOn, 0); }},
      {16, " N", [](auto& r) { EXPECT_EQ(r.ErrorCorrected, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    TestDoor t;
    c.check(ReadTri(t, Lines(lines)));
  }
}

TEST(TribbsTest, TwoZeroSpeedLinesGiveLocalTwiceAndAreWrittenAsZero) {
  TestDoor t;
  auto lines = Fixture();
  lines[12] = lines[13] = "0";
  CallerRecord r = ReadTri(t, Lines(lines));
  EXPECT_EQ(r.BaudRate, "LOCAL");
  EXPECT_EQ(r.DteRate, "LOCAL");
  WriteTribbsSys(t.door);
  auto out = SplitTextLines(t.files.Data("NODE1/TRIBBS.SYS"));
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[12], "0");
  EXPECT_EQ(out[13], "0");
}

TEST(TribbsTest, RoundTrip) {
  TestDoor t;
  CallerRecord first = ReadTri(t, Lines(Fixture()));
  t.door.rec.TimeLeft = 42;
  t.door.rec.SecurityLevel = 111;
  WriteTribbsSys(t.door);
  std::vector<std::string> expected = {"17",
                                       "JOHN Q PUBLIC",
                                       "SECRET",
                                       "111",
                                       "N",
                                       "Y",
                                       "42",
                                       "217-555-0100",
                                       "SPRINGFIELD",
                                       "01/01/60",
                                       "2",
                                       "1",
                                       "38400",
                                       "115200",
                                       "MNP",
                                       "Y",
                                       "TALLIMAR TEST BBS",
                                       "SAM SYSOP"};
  EXPECT_EQ(SplitTextLines(t.files.Data("NODE1/TRIBBS.SYS")), expected);

  TestDoor again;
  CallerRecord second = ReadTri(again, t.files.Data("NODE1/TRIBBS.SYS"));
  first.TimeLeftAtEntry = 42;
  first.TimeLeft = 0;
  first.SecurityLevel = 111;
  EXPECT_EQ(RecordDiff(first, second), "");
}

}  // namespace
}  // namespace gatewright
