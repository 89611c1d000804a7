#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "fakes/test_door.h"
#include "pcboard_fixture.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

using fixture::GetLe;
using fixture::Put;
using fixture::PutLe;

CallerRecord ReadPcb(TestDoor& t) {
  t.door.rec.DropFilePath = "PCB/PCBOARD.SYS";
  ReadPcboardSys(t.door);
  return t.door.rec;
}

CallerRecord Expected() {
  CallerRecord e;
  e.DropFilePath = "PCB/PCBOARD.SYS";
  e.DropFileKind = DropKind::kPcboardSys;
  e.PcboardSysBuffer = fixture::PcboardSys();
  e.UsersRecordBuffer = fixture::UsersRecord();
  e.UsersFilePath = "PCB/USERS";
  e.LocalDisplay = -1;
  e.PageBellOn = -1;
  e.SysopNextFlag = "X";
  e.ErrorCorrected = 1;
  e.GraphicsText = "Y";
  e.ColorOn = -1;
  e.NodeChatStatus = "A";
  e.DteRate = "38400";
  e.BaudRate = "19200";
  e.UserRecordNumber = 2;
  e.FirstName = "JOHN";
  e.UserPassword = "SECRET";
  e.LogonMinute = 545;
  e.MinutesUsed = 5;
  e.LogonTimeText = "09:05";
  e.TimeAllowedMinutes = 90;
  e.BytesAllowed = 40 * 1024;
  e.ConferenceNumber = "1";
  e.LanguageExt = "ENG ";
  e.UserName = "JOHN Q PUBLIC";
  e.TimeLeftAtEntry = 60;
  e.NodeNumber = 3;
  e.ComPort = 1;
  e.UserCity = "SPRINGFIELD";
  e.BusinessPhone = "217-555-0199";
  e.HomePhone = "217-555-0100";
  e.LastCallDate = "04-15-93";
  e.ExpertMode = "N";
  e.DefaultProtocol = "Z";
  e.LastFileScanDate = "930414";
  e.SecurityLevel = 110;
  e.TimesOn = 42;
  e.PageLength = 24;
  e.Uploads = 5;
  e.Downloads = -2;
  e.UserComment = "LIKES DOORS                   ";  // 30 characters, blanks kept
  e.ExpirationDate = "991231";
  return e;
}

TEST(PcboardSysTest, FillsEveryFieldFromPcboardSysAndTheUsersRecord) {
  TestDoor t;
  fixture::PutAll(t);
  EXPECT_EQ(RecordDiff(Expected(), ReadPcb(t)), "");
}

TEST(PcboardSysTest, FieldConversions) {
  struct Case {
    const char* name;
    std::function<void(std::string& sys, std::string& user)> change;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {"speed Local", [](auto& s, auto&) { Put(s, 18, "Local", 5); },
       [](auto& r) { EXPECT_EQ(r.BaudRate, "LOCAL"); }},
      {"graphics 7", [](auto& s, auto&) { Put(s, 11, "7", 1); },
       [](auto& r) {
         EXPECT_EQ(r.GraphicsText, "N");
         EXPECT_EQ(r.ColorOn, 0);
       }},
      {"port 0 stays remote", [](auto& s, auto&) { Put(s, 125, "0", 1); },
       [](auto& r) {
         EXPECT_EQ(r.ComPort, 0);
         EXPECT_EQ(r.BaudRate, "19200");
       }},
      {"no K allowed", [](auto& s, auto&) { PutLe(s, 63, 0, 2); },
       [](auto& r) { EXPECT_EQ(r.BytesAllowed, 0); }},
      {"negative K allowed", [](auto& s, auto&) { PutLe(s, 63, -3, 2); },
       [](auto& r) { EXPECT_EQ(r.BytesAllowed, -3072); }},
      {"blank sysop-next", [](auto& s, auto&) { Put(s, 8, " ", 1); },
       [](auto& r) { EXPECT_EQ(r.SysopNextFlag, ""); }},
      {"flags other than -1",
       [](auto& s, auto&) {
         Put(s, 0, " 1", 2);
         Put(s, 9, "1 ", 2);
       },
       [](auto& r) {
         EXPECT_EQ(r.LocalDisplay, 0);
         EXPECT_EQ(r.ErrorCorrected, 0);
       }},
      {"node byte 200", [](auto& s, auto&) { PutLe(s, 111, 200, 1); },
       [](auto& r) { EXPECT_EQ(r.NodeNumber, 200); }},
      {"security byte 255", [](auto&, auto& u) { PutLe(u, 107, 255, 1); },
       [](auto& r) { EXPECT_EQ(r.SecurityLevel, 255); }},
      {"short last-call date", [](auto&, auto& u) { Put(u, 87, "93", 6); },
       [](auto& r) { EXPECT_EQ(r.LastCallDate, "--93"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    fixture::PutAll(t);
    std::string sys = fixture::PcboardSys(), user = fixture::UsersRecord();
    c.change(sys, user);
    t.files.Put("PCB/PCBOARD.SYS", sys);
    t.files.Put("PCB/USERS", fixture::OtherUsersRecord() + user);
    c.check(ReadPcb(t));
  }
}

TEST(PcboardSysTest, PcbdatInTheEnvironmentIsUsedAsIsForBothEntries) {
  for (const char* path : {"PCB/PCBOARD.SYS", "PCB/USERS.SYS"}) {
    SCOPED_TRACE(path);
    TestDoor t;
    fixture::PutAll(t);
    t.files.files.erase("PCB/PCBOARD.DAT");
    t.files.Put("ELSEWHERE/CONFIG.DAT", fixture::PcboardDat("OTHER/USERS.DAT"));
    t.files.Put("OTHER/USERS.DAT", fixture::OtherUsersRecord() + fixture::UsersRecord());
    t.env.vars["PCBDAT"] = "ELSEWHERE/CONFIG.DAT";
    t.door.rec.DropFilePath = path;
    if (std::string(path).ends_with("USERS.SYS")) {
      ReadUsersSys(t.door);
    } else {
      ReadPcboardSys(t.door);
    }
    EXPECT_EQ(t.door.rec.UsersFilePath, "OTHER/USERS.DAT");
    EXPECT_EQ(t.door.rec.LastCallDate, "04-15-93");
  }
}

TEST(PcboardSysTest, EmptyConnectSpeedEndsSilentlyAndAShortFileIsReported) {
  TestDoor t;
  fixture::PutAll(t);
  std::string sys = fixture::PcboardSys();
  Put(sys, 18, "     ", 5);
  t.files.Put("PCB/PCBOARD.SYS", sys);
  EXPECT_EQ(t.Run([&] { ReadPcb(t); }), 1);
  EXPECT_TRUE(t.terminal.notices.empty());
  EXPECT_FALSE(t.files.Has("GATEWR.ERR"));
  EXPECT_EQ(t.door.rec.UserName, "");

  TestDoor s;
  fixture::PutAll(s);
  s.files.Put("PCB/PCBOARD.SYS", fixture::PcboardSys().substr(0, 127));
  const std::optional<DropFileFault> fault = FaultOf([&] { ReadPcb(s); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->kind, DropFileFault::Kind::kPcboardSysShort);
  EXPECT_EQ(fault->path, "PCB/PCBOARD.SYS");
  EXPECT_FALSE(s.files.Has("GATEWR.ERR"));
}

TEST(PcboardSysTest, ReadFailuresCarryTheirNumberAndLeaveTheRecordAlone) {
  struct Case {
    const char* name;
    std::function<void(TestDoor&)> change;
    int number;
  };
  const Case cases[] = {
      {"PCBOARD.DAT missing", [](auto& t) { t.files.files.erase("PCB/PCBOARD.DAT"); }, 53},
      {"PCBOARD.DAT of 28 lines",
       [](auto& t) { t.files.Put("PCB/PCBOARD.DAT", fixture::PcboardDat("X").substr(0, 200)); },
       62},
      {"users file missing", [](auto& t) { t.files.files.erase("PCB/USERS"); }, 53},
      {"users file ends inside the record",
       [](auto& t) { t.files.Put("PCB/USERS", fixture::OtherUsersRecord() + "short"); }, 62},
      {"record number 0",
       [](auto& t) {
         std::string s = fixture::PcboardSys();
         PutLe(s, 23, 0, 2);
         t.files.Put("PCB/PCBOARD.SYS", s);
       },
       63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    fixture::PutAll(t);
    c.change(t);
    try {
      ReadPcb(t);
      ADD_FAILURE() << "no error";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_EQ(e.location, 50);
    }
    EXPECT_EQ(t.door.rec.UserName, "");
    EXPECT_EQ(t.door.rec.UsersFilePath, "");
  }
}

TEST(PcboardSysTest, LowerCaseNamesAndLfOnlyPcboardDat) {
  TestDoor t;
  t.files.Put("pcb/pcboard.sys", fixture::PcboardSys());
  t.files.Put("pcb/pcboard.dat", fixture::PcboardDat("pcb/users", "\n"));
  t.files.Put("pcb/users", fixture::OtherUsersRecord() + fixture::UsersRecord());
  CallerRecord r = ReadPcb(t);
  CallerRecord e = Expected();
  e.UsersFilePath = "pcb/users";
  EXPECT_EQ(RecordDiff(e, r), "");
  t.door.rec.TimeLeft = 59;
  WritePcboardSys(t.door);
  EXPECT_EQ(t.files.files.size(), 3u);  // written under their own names
  EXPECT_EQ(GetLe(t.files.Data("pcb/pcboard.sys"), 109, 2), 59);
}

TEST(PcboardSysTest, WriteBackChangesOnlyItsFieldsAndKeepsTheTail) {
  TestDoor t;
  const std::string tail(20, 't');  // a 148-byte file
  fixture::PutAll(t, tail);
  CallerRecord first = ReadPcb(t);
  t.door.rec.MinutesUsed = 12;
  t.door.rec.TimeLeft = 48;
  WritePcboardSys(t.door);

  std::string sys = t.files.Data("PCB/PCBOARD.SYS");
  ASSERT_EQ(sys.size(), 148u);
  std::string expected = fixture::PcboardSys() + tail;
  PutLe(expected, 54, 12, 2);
  PutLe(expected, 109, 48, 2);
  EXPECT_EQ(sys, expected);                // offsets 66-79 and 112-127 and the tail as read
  EXPECT_EQ(t.door.rec.BytesAllowed, 40);  // left holding the kilobytes written

  // The caller's record goes back byte for byte; the other user's is untouched.
  EXPECT_EQ(t.files.Data("PCB/USERS"), fixture::OtherUsersRecord() + fixture::UsersRecord());

  TestDoor again;
  again.files = t.files;
  CallerRecord second = ReadPcb(again);
  first.MinutesUsed = 12;
  first.TimeLeftAtEntry = 48;
  first.PcboardSysBuffer = expected.substr(0, 128);
  EXPECT_EQ(RecordDiff(first, second), "");
}

TEST(PcboardSysTest, SysopChangesAreWrittenAndOutOfRangeBytesClamped) {
  TestDoor t;
  fixture::PutAll(t);
  ReadPcb(t);
  CallerRecord& r = t.door.rec;
  r.SecurityLevel = 300;
  r.PageLength = -1;
  r.LocalDisplay = 0;
  r.PrinterOn = -1;
  r.SysopNextFlag = "";
  r.Uploads = 70000;  // low 16 bits
  r.UserCity = "A CITY NAME LONGER THAN TWENTY-FOUR";
  r.LanguageExt = " FR ";
  WritePcboardSys(t.door);
  std::string u = t.files.Data("PCB/USERS").substr(400);
  EXPECT_EQ(GetLe(u, 107, 1, false), 255);
  EXPECT_EQ(GetLe(u, 110, 1, false), 0);
  EXPECT_EQ(GetLe(u, 111, 2, false), 70000 & 0xFFFF);
  EXPECT_EQ(u.substr(25, 24), "A CITY NAME LONGER THAN ");
  EXPECT_EQ(u.substr(87, 6), "930415");
  std::string s = t.files.Data("PCB/PCBOARD.SYS");
  EXPECT_EQ(s.substr(0, 4), " 0-1");
  EXPECT_EQ(s.substr(8, 1), " ");
  EXPECT_EQ(s.substr(80, 4), "FR  ");
}

TEST(PcboardSysTest, RecordOutsideTheUsersFileIsError63AndWritesNothing) {
  for (int16_t n : {0, -1, 3}) {
    SCOPED_TRACE(n);
    TestDoor t;
    fixture::PutAll(t);
    ReadPcb(t);
    t.door.rec.UserRecordNumber = n;
    t.door.rec.TimeLeft = 1;
    auto before = t.files.files;
    try {
      WritePcboardSys(t.door);
      ADD_FAILURE() << "no error";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, 63);
      EXPECT_EQ(e.location, 50);
    }
    for (auto& [name, entry] : before) EXPECT_EQ(t.files.files[name].data, entry.data) << name;
  }
}

}  // namespace
}  // namespace gatewright
