#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "reader_lines.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

namespace gatewright {
// The file the shared cases of readers_test.cpp read too.
std::vector<std::string> Door32Lines() {
  return {"2", "5", "38400", "TestBBS 1.0", "17", "John Q Public", "JQP", "110", "60", "1", "3"};
}

namespace {

std::vector<std::string> Fixture() { return Door32Lines(); }

CallerRecord ReadD32(TestDoor& t, const std::string& data,
                     const std::string& name = "NODE1/DOOR32.SYS") {
  t.files.Put(name, data);
  t.door.rec.DropFilePath = "NODE1/DOOR32.SYS";
  ReadDoor32Sys(t.door);
  return t.door.rec;
}

TEST(Door32Test, FillsTheCallerAndStoresTheConnection) {
  TestDoor t;
  t.clock.SetTime(9, 5, 30);
  t.clock.SetDate(4, 15, 1993);
  CallerRecord got = ReadD32(t, Lines(Fixture()));
  CallerRecord e;
  e.DropFilePath = "NODE1/DOOR32.SYS";
  e.DropFileKind = DropKind::kDoor32Sys;
  e.Door32CommType = 2;
  e.Door32Handle = 5;
  e.BaudRate = "38400";
  e.UserRecordNumber = 17;
  e.UserName = "John Q Public";
  e.FirstName = "John";
  e.UserAlias = "JQP";
  e.SecurityLevel = 110;
  e.TimeLeftAtEntry = 60;
  e.AnsiOn = e.ColorOn = -1;
  e.NodeNumber = 3;
  e.LogonTimeText = "09:05";
  e.LogonMinute = 545;
  e.LocalDisplay = -1;
  e.TimesOn = 1;
  e.LastCallDate = "04-15-93";
  EXPECT_EQ(RecordDiff(e, got), "");
}

TEST(Door32Test, FirstLinesAsRealBbsSoftwareWritesThem) {
  struct Case {
    const char* name;
    const char* comm_type;
    const char* handle;
    int16_t type;
    int32_t fd;
  };
  const Case cases[] = {
      {"telnet, no handle", "2", "-1", 2, -1},
      {"local type with a live socket", "0", "7", 0, 7},
      {"stdio", "0", "-1", 0, -1},
      {"serial", "1", "1", 1, 1},
      {"empty handle line names none", "0", "", 0, -1},
      {"huge handle", "2", "4294967295", 2, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = Fixture();
    lines[0] = c.comm_type;
    lines[1] = c.handle;
    TestDoor t;
    CallerRecord r = ReadD32(t, Lines(lines, "\n"));
    EXPECT_EQ(r.Door32CommType, c.type);
    EXPECT_EQ(r.Door32Handle, c.fd);
    EXPECT_EQ(r.BaudRate, "38400");  // the connection decides later whether it is local
  }
}

TEST(Door32Test, EmulationAndNode) {
  struct Case {
    const char* emulation;
    const char* node;
    int16_t ansi;
    int16_t node_number;
  };
  const Case cases[] = {
      {"0", "1", 0, 1}, {"1", "2", -1, 2}, {"4", "0", -1, 1}, {"2", "-3", -1, 1}, {"", "", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.emulation) + "/" + c.node);
    auto lines = Fixture();
    lines[9] = c.emulation;
    lines[10] = c.node;
    TestDoor t;
    CallerRecord r = ReadD32(t, Lines(lines));
    EXPECT_EQ(r.AnsiOn, c.ansi);
    EXPECT_EQ(r.ColorOn, c.ansi);
    EXPECT_EQ(r.NodeNumber, c.node_number);
  }
}

TEST(Door32Test, MalformedFilesAreInputPastEnd) {
  for (const std::string& junk : {std::string(), std::string("\xff\xfe\0\x1b[2J", 7),
                                  std::string(100000, 'x'), std::string("\r\r\r\n\n")}) {
    // None of them reaches the time left on line 9.
    TestDoor t;
    try {
      ReadD32(t, junk);
      ADD_FAILURE() << "a malformed DOOR32.SYS was read";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 62);
    }
  }
}

TEST(Door32Test, NothingIsWrittenBack) {
  TestDoor t;
  ReadD32(t, Lines(Fixture(), "\n"));
  EXPECT_TRUE(WriteDropFile(t.door));
  EXPECT_EQ(t.files.Data("NODE1/DOOR32.SYS"), Lines(Fixture(), "\n"));
}

}  // namespace
}  // namespace gatewright
