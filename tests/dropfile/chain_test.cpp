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

namespace gatewright {
// The file the shared cases of readers_test.cpp read too.
std::vector<std::string> ChainTxtLines() {
  return {"17",
          "JQP",
          "JOHN Q PUBLIC",
          "",
          "21",
          "M",
          "",
          "01/31/94",
          "80",
          "24",
          "110",
          "0",
          "0",
          "1",
          "1",
          "3599",
          "",
          "",
          "",
          "38400",
          "1",
          "TALLIMAR TEST BBS",
          "",
          "33300",
          "600",
          "500",
          "5",
          "800",
          "9"};
}

namespace {

std::vector<std::string> Fixture() { return ChainTxtLines(); }

CallerRecord ReadChain(TestDoor& t, const std::string& data,
                       const std::string& name = "NODE1/CHAIN.TXT") {
  t.files.Put(name, data);
  t.door.rec.DropFilePath = "NODE1/CHAIN.TXT";
  ReadChainTxt(t.door);
  return t.door.rec;
}

TEST(ChainTxtTest, FillsEveryFieldAndTheAfterReadingValues) {
  TestDoor t;
  t.clock.SetTime(9, 15, 0);
  CallerRecord got = ReadChain(t, Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/CHAIN.TXT";
  e.DropFileKind = DropKind::kChainTxt;
  e.UserRecordNumber = 17;
  e.UserAlias = "JQP";
  e.UserName = "JOHN Q PUBLIC";
  e.LastCallDate = "01/31/94";
  e.PageLength = 24;
  e.SecurityLevel = 110;
  e.ColorOn = -1;
  e.TimeLeftAtEntry = 59;  // one second short of an hour
  e.BaudLineText = e.BaudRate = "38400";
  e.ComPort = 1;
  e.BbsName = "TALLIMAR TEST BBS";
  e.LogonSeconds = 33300;
  e.MinutesUsed = 10;
  e.UploadKTotal = 500;
  e.Uploads = 5;
  e.DownloadKTotal = 800;
  e.Downloads = 9;
  e.LocalDisplay = -1;
  e.NodeNumber = 1;
  e.LogonTimeText = "09:15";
  e.LogonMinute = 555;
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST(ChainTxtTest, LineConversions) {
  struct Case {
    int line;
    const char* text;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {20, "KB", [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {20, "38400 KB",
       [](auto& r) {
         EXPECT_EQ(r.BaudRate, "LOCAL");
         EXPECT_EQ(r.BaudLineText, "38400 KB");
       }},
      {14, "0", [](auto& r) { EXPECT_EQ(r.ColorOn, 0); }},
      {14, "10", [](auto& r) { EXPECT_EQ(r.ColorOn, -1); }},
      {16, "3600", [](auto& r) { EXPECT_EQ(r.TimeLeftAtEntry, 60); }},
      {16, "4294967295", [](auto& r) { EXPECT_EQ(r.TimeLeftAtEntry, 32767); }},
      {21, "0",
       [](auto& r) {  // no range test on the port
         EXPECT_EQ(r.ComPort, 0);
         EXPECT_EQ(r.BaudRate, "38400");
       }},
      {21, "99", [](auto& r) { EXPECT_EQ(r.ComPort, 99); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
    auto lines = Fixture();
    lines[c.line - 1] = c.text;
    TestDoor t;
    c.check(ReadChain(t, Lines(lines)));
  }
}

TEST(ChainTxtTest, AShortFileLeavesTheRestEmpty) {
  TestDoor e;
  auto lines = Fixture();
  lines.resize(16);  // up to the time left: the rest is empty
  CallerRecord shorter = ReadChain(e, Lines(lines));
  EXPECT_EQ(shorter.UserName, "JOHN Q PUBLIC");
  EXPECT_EQ(shorter.BaudRate, "");
  EXPECT_EQ(shorter.LogonSeconds, 0);
}

// The file names no node: the board's environment does (the wrapper's -n,
// WWIV's instance number), else it is node 1.
TEST(ChainTxtTest, TheNodeComesFromTheBoardsEnvironment) {
  struct Case {
    const char* wrapper;  // GATEWRIGHT_NODE, nullptr: unset
    const char* wwiv;     // WWIV_INSTANCE
    int16_t node;
    int32_t read;
  };
  const Case cases[] = {
      {nullptr, nullptr, 1, 0}, {nullptr, "3", 3, 3},
      {"7", "3", 7, 7},         {"", "3", 3, 3},
      {"x7", "3", 3, 3},        {nullptr, "0", 1, 0},
      {nullptr, "-2", 1, 0},    {nullptr, " 3", 1, 0},
      {nullptr, "65536", 1, 0}, {nullptr, "40000", 32767, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wrapper ? c.wrapper : "(unset)") + " / " +
                 (c.wwiv ? c.wwiv : "(unset)"));
    TestDoor t;
    if (c.wrapper) t.env.vars["GATEWRIGHT_NODE"] = c.wrapper;
    if (c.wwiv) t.env.vars["WWIV_INSTANCE"] = c.wwiv;
    CallerRecord r = ReadChain(t, Lines(Fixture()));
    EXPECT_EQ(r.NodeNumber, c.node);
    EXPECT_EQ(r.NodeNumberRead, c.read);
  }
}

TEST(ChainTxtTest, IsNotWrittenBack) {
  TestDoor t;
  ReadChain(t, Lines(Fixture(), "\n"));
  t.door.rec.TimeLeft = 5;
  EXPECT_TRUE(WriteDropFile(t.door));
  EXPECT_EQ(t.files.Data("NODE1/CHAIN.TXT"), Lines(Fixture(), "\n"));
}

}  // namespace
}  // namespace gatewright
