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

CallerRecord ReadUs(TestDoor& t) {
  t.door.rec.DropFilePath = "PCB/USERS.SYS";
  ReadUsersSys(t.door);
  return t.door.rec;
}

TEST(UsersSysTest, FillsTheSharedPcboardFieldsAndTheHeader) {
  TestDoor t;
  fixture::PutAll(t);
  CallerRecord e;
  e.DropFilePath = "PCB/USERS.SYS";
  e.DropFileKind = DropKind::kUsersSys;
  e.PcboardSysBuffer = fixture::PcboardSys();
  e.UsersRecordBuffer = fixture::UsersRecord();
  e.UsersSysBuffer = fixture::UsersSys();
  e.UsersFilePath = "PCB/USERS";
  // PCBOARD.SYS: only the fields both entries take (no password, minutes
  // used, language or full name).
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
  e.LogonMinute = 545;
  e.LogonTimeText = "09:05";
  e.TimeAllowedMinutes = 90;
  e.BytesAllowed = 40960;
  e.ConferenceNumber = "1";
  e.TimeLeftAtEntry = 60;
  e.NodeNumber = 3;
  e.ComPort = 1;
  // The users record: the three dates.
  e.LastCallDate = "04-15-93";
  e.LastFileScanDate = "930414";
  e.ExpirationDate = "991231";
  // USERS.SYS.
  e.UserName = "JOHN Q PUBLIC";  // no NULs, no trailing blanks
  e.UserCity = "SPRINGFIELD";
  e.UserPassword = "SECRET";
  e.BusinessPhone = "217-555-0199";
  e.HomePhone = "217-555-0100";
  e.ExpertMode = "Y";
  e.DefaultProtocol = "Z";
  e.SecurityLevel = 110;
  e.TimesOn = 42;
  e.PageLength = 24;
  e.Uploads = 5;
  e.Downloads = 9;
  e.UsersSysLong154 = 123456;
  e.UserComment = "LIKES DOORS";
  e.UsersSysWord220 = 7;
  e.UserInfoLine10 = 33;
  e.UsersSysLong228 = 70000;
  e.UsersSysLong232 = -5;
  e.UsersSysByte236 = 200;
  e.UsersSysWord250 = 11;
  e.MessagesLeft = static_cast<int16_t>(70000 & 0xFFFF);
  EXPECT_EQ(RecordDiff(e, ReadUs(t)), "");
}

TEST(UsersSysTest, HeaderConversions) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    std::function<void(const CallerRecord&)> check;
  };
  const Case cases[] = {
      {"expert byte 2", [](auto& s) { PutLe(s, 140, 2, 1); },
       [](auto& r) { EXPECT_EQ(r.ExpertMode, "N"); }},
      {"negative security", [](auto& s) { PutLe(s, 145, -1, 2); },
       [](auto& r) { EXPECT_EQ(r.SecurityLevel, -1); }},
      {"blank-padded name with NULs inside",
       [](auto& s) { Put(s, 40, std::string("  JO\0HN", 7), 26); },
       [](auto& r) { EXPECT_EQ(r.UserName, "JO HN"); }},
      {"NUL-padded phone", [](auto& s) { Put(s, 104, "555", 14, '\0'); },
       [](auto& r) { EXPECT_EQ(r.BusinessPhone, "555"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    fixture::PutAll(t);
    std::string s = fixture::UsersSys();
    c.change(s);
    t.files.Put("PCB/USERS.SYS", s);
    c.check(ReadUs(t));
  }
}

TEST(UsersSysTest, MissingOrShortPcboardSysIsReported) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "127 bytes");
    TestDoor t;
    fixture::PutAll(t);
    if (missing) {
      t.files.files.erase("PCB/PCBOARD.SYS");
    } else {
      t.files.Put("PCB/PCBOARD.SYS", fixture::PcboardSys().substr(0, 127));
    }
    const std::optional<DropFileFault> fault = FaultOf([&] { ReadUs(t); });
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, DropFileFault::Kind::kPcboardSysShort);
    EXPECT_EQ(fault->path, "PCB/PCBOARD.SYS");
    EXPECT_FALSE(t.files.Has("GATEWR.ERR"));
    EXPECT_EQ(t.door.rec.UserName, "");
  }
}

TEST(UsersSysTest, MissingUsersSysIsReportedAt50AndAShortOneIs62) {
  TestDoor t;
  fixture::PutAll(t);
  t.files.files.erase("PCB/USERS.SYS");
  EXPECT_EQ(MissingAt([&] { ReadUs(t); }), 50);

  TestDoor s;
  fixture::PutAll(s);
  s.files.Put("PCB/USERS.SYS", fixture::UsersSys().substr(0, 257));
  try {
    ReadUs(s);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 62);
    EXPECT_EQ(e.location, 50);
  }
  EXPECT_EQ(s.door.rec.UserName, "");
}

TEST(UsersSysTest, WriteBackSetsTheHeaderFieldsAndKeepsTheRest) {
  TestDoor t;
  const std::string tail = "after the record";
  fixture::PutAll(t, "pcboard tail");
  t.files.Put("PCB/USERS.SYS", fixture::UsersSys() + tail);
  CallerRecord first = ReadUs(t);
  CallerRecord& r = t.door.rec;
  r.ExpirationDate = "930415";
  r.TimeAdjustMinutes = 5;  // the sysop took 5 minutes
  r.TimeLeft = 30;
  r.MinutesUsed = 40;
  r.UsersSysWord250 = 12;
  WriteUsersSys(t.door);

  std::string s = t.files.Data("PCB/USERS.SYS");
  ASSERT_EQ(s.size(), 258 + tail.size());
  std::string expected = fixture::UsersSys() + tail;
  PutLe(expected, 39, 1, 1);
  Put(expected, 134, "12:00", 6);
  PutLe(expected, 220, 12, 2);
  PutLe(expected, 222, 34073, 2);  // the day number of 15 April 1993
  PutLe(expected, 250, 12, 4);
  EXPECT_EQ(s, expected);  // 254 keeps its 32-bit count, which was not changed
  EXPECT_EQ(GetLe(s, 222, 2, false), 34073);

  std::string sys = t.files.Data("PCB/PCBOARD.SYS");
  std::string sys_expected = fixture::PcboardSys() + "pcboard tail";
  PutLe(sys_expected, 54, 40, 2);
  PutLe(sys_expected, 109, 30, 2);
  EXPECT_EQ(sys, sys_expected);  // the language is not written through USERS.SYS

  // The users record takes the values USERS.SYS gave (expert "Y", 9 downloads).
  std::string user = fixture::UsersRecord();
  Put(user, 185, "930415", 6);
  Put(user, 98, "Y", 1);
  PutLe(user, 113, 9, 2);
  EXPECT_EQ(t.files.Data("PCB/USERS"), fixture::OtherUsersRecord() + user);

  TestDoor again;
  again.files = t.files;
  CallerRecord second = ReadUs(again);
  first.ExpirationDate = "930415";
  first.UsersSysWord220 = 12;
  first.UsersSysWord250 = 12;
  first.TimeLeftAtEntry = 30;
  first.PcboardSysBuffer = sys_expected.substr(0, 128);
  first.UsersRecordBuffer = user;
  first.UsersSysBuffer = expected.substr(0, 258);
  EXPECT_EQ(RecordDiff(first, second), "");
}

TEST(UsersSysTest, WrittenNumbersNeverOverflow) {
  struct Case {
    const char* expiration;
    int16_t adjust;
    int16_t word220;
    int64_t day;
    int64_t at220;
  };
  const Case cases[] = {
      {"", 0, 7, 0, 7},
      {"000101", 0, 7, 1, 7},              // 1 January 1900
      {"991231", -10, 7, 36524, -3},       // 36159 + 31 + 334, the sysop added 10
      {"930415", 5, 32767, 34073, 32772},  // stored as the low 16 bits
      {"931399", 0, 0, 33968 + 99, 0},     // no month 13: no month offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiration);
    TestDoor t;
    fixture::PutAll(t);
    std::string h = fixture::UsersSys();
    PutLe(h, 220, c.word220, 2);
    t.files.Put("PCB/USERS.SYS", h);
    ReadUs(t);
    t.door.rec.ExpirationDate = c.expiration;
    t.door.rec.TimeAdjustMinutes = c.adjust;
    WriteUsersSys(t.door);
    std::string s = t.files.Data("PCB/USERS.SYS");
    EXPECT_EQ(GetLe(s, 222, 2, false), c.day & 0xFFFF);
    EXPECT_EQ(GetLe(s, 220, 2, false), c.at220 & 0xFFFF);
  }
}

TEST(UsersSysTest, RecordBeyondTheUsersFileWritesNothing) {
  TestDoor t;
  fixture::PutAll(t);
  ReadUs(t);
  t.door.rec.UserRecordNumber = 5;
  auto before = t.files.files;
  try {
    WriteUsersSys(t.door);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 63);
  }
  for (auto& [name, entry] : before) EXPECT_EQ(t.files.files[name].data, entry.data) << name;
}

}  // namespace
}  // namespace gatewright
