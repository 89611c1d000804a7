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
std::vector<std::string> DorinfoLines() {
  return {"TALLIMAR TEST BBS",
          "SAM",
          "SYSOP",
          "COM1",
          "38400 BAUD,N,8,1",
          "0",
          "JOHN",
          "PUBLIC",
          "SPRINGFIELD",
          "1",
          "110",
          "60",
          "-1"};
}

namespace {

std::vector<std::string> Fixture() { return DorinfoLines(); }

CallerRecord ReadDorinfo(TestDoor& t, const std::string& data,
                         const std::string& path = "NODE1/DORINFO1.DEF",
                         const std::string& stored = "") {
  t.files.Put(stored.empty() ? path : stored, data);
  t.door.rec.DropFilePath = path;
  ReadDorinfoDef(t.door);
  return t.door.rec;
}

TEST(DorinfoTest, FillsEveryFieldAndTheAfterReadingValues) {
  TestDoor t;
  CallerRecord got = ReadDorinfo(t, Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/DORINFO1.DEF";
  e.DropFileKind = DropKind::kDorinfoDef;
  e.BbsName = "TALLIMAR TEST BBS";
  e.BbsSysopFirstName = "SAM";
  e.BbsSysopLastName = "SYSOP";
  e.ComPortText = "COM1";
  e.ComPort = 1;
  e.BaudLineText = "38400 BAUD,N,8,1";
  e.BaudRate = e.DteRate = "38400";
  e.RecordLockingText = "0";
  e.FirstName = "JOHN";
  e.LastName = "PUBLIC";
  e.UserName = "JOHN PUBLIC";
  e.UserCity = "SPRINGFIELD";
  e.GraphicsText = "1";
  e.ColorOn = -1;
  e.SecurityLevel = 110;
  e.TimeLeftAtEntry = 60;
  e.SfDoorsLine33 = "-1";
  e.NodeNumber = 1;
  e.LocalDisplay = -1;
  e.LogonTimeText = "12:00";
  e.LogonMinute = 720;
  e.TimesOn = 1;
  e.LastCallDate = "01-01-80";
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST(DorinfoTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {4, "COM0",
       [](auto& r) {
         EXPECT_EQ(r.ComPort, 0);
         EXPECT_EQ(r.BaudRate, "LOCAL");  // line 5 was stored first
         EXPECT_EQ(r.DteRate, "LOCAL");
       }},
      {4, "2", [](auto& r) { EXPECT_EQ(r.ComPort, 2); }},
      {5, "38400", [](auto& r) { EXPECT_EQ(r.BaudRate, ""); }},  // no blank, no speed
      {10, "0", [](auto& r) { EXPECT_EQ(r.ColorOn, 0); }},
      {10, "2", [](auto& r) { EXPECT_EQ(r.ColorOn, -1); }},
      {12, "99999", [](auto& r) { EXPECT_EQ(r.TimeLeftAtEntry, 32767); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    TestDoor t;
    c.check(ReadDorinfo(t, Lines(lines)));
  }
}

TEST(DorinfoTest, NodeComesFromTheFileName) {
  struct Case {
    const char* path;
    int16_t node;
  };
  const Case cases[] = {{"NODE1/DORINFO2.DEF", 2},
                        {"NODE1/DORINFO.DEF", 1},
                        {"DORINFO.DEF", 1},
                        {"DORINFO9.DEF", 9},
                        {"X/DORINFO0.DEF", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestDoor t;
    EXPECT_EQ(ReadDorinfo(t, Lines(Fixture()), c.path).NodeNumber, c.node);
  }
}

TEST(DorinfoTest, RoundTripWritesBlankLedNumbers) {
  TestDoor t;
  CallerRecord first = ReadDorinfo(t, Lines(Fixture()));
  t.door.rec.TimeLeft = 30;
  WriteDorinfoDef(t.door);
  auto expected = Fixture();
  expected[10] = " 110";
  expected[11] = " 30";
  EXPECT_EQ(SplitTextLines(t.files.Data("NODE1/DORINFO1.DEF")), expected);

  TestDoor again;
  CallerRecord second = ReadDorinfo(again, t.files.Data("NODE1/DORINFO1.DEF"));
  first.TimeLeftAtEntry = 30;
  first.TimeLeft = 0;
  EXPECT_EQ(RecordDiff(first, second), "");
}

TEST(DorinfoTest, LocalCallWritesCom0AndTwelveLinesWithoutLine13) {
  TestDoor t;
  auto lines = Fixture();
  lines.resize(12);
  ReadDorinfo(t, Lines(lines));
  t.door.rec.LocalMode = 1;
  t.door.rec.TimeLeft = -5;
  t.door.rec.SecurityLevel = 5;
  WriteDorinfoDef(t.door);
  auto out = SplitTextLines(t.files.Data("NODE1/DORINFO1.DEF"));
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[3], "COM0");
  EXPECT_EQ(out[10], " 5");
  EXPECT_EQ(out[11], "-5");
}

}  // namespace
}  // namespace gatewright
