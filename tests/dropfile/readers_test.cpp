// The cases every drop-file reader shares, as one table over the readers: a
// missing file is error 53 at the reader's own location, and neither the
// line ends (CR LF, LF, CR, mixed) nor the case of the file's name change
// what is read.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "dropfile/GETSYS.h"
#include "dropfile_test_util.h"
#include "fakes/test_door.h"
#include "reader_lines.h"

namespace gatewright {
namespace {

struct Reader {
  const char* name;
  const char* path;  // the drop file's path as the configuration names it
  void (*read)(Door&);
  int missingAt;                            // the location of error 53
  std::vector<std::string> (*lines)();      // the example file; nullptr: none here
  std::function<void(TestDoor&)> before{};  // what start-up has done before the reader runs
};

// USERINFO.DAT is read on top of DOOR.SYS of the same directory.
void DoorSysFirst(TestDoor& t) {
  t.files.Put("NODE1/DOOR.SYS", Lines(DoorSysLines()));
  t.door.rec.DropFilePath = "NODE1/DOOR.SYS";
  ReadDoorSys(t.door);
}

// TRIBBS.SYS leaves the sysop's name to the configuration.
void SysopFromConfiguration(TestDoor& t) {
  t.door.rec.SysopFirstName = "CONFIG";
  t.door.rec.SysopLastName = "NAME";
  t.door.rec.SysopName = "CONFIG NAME";
}

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"DOOR.SYS", "NODE1/DOOR.SYS", ReadDoorSys, 30, DoorSysLines},
      {"CALLINFO.BBS", "NODE1/CALLINFO.BBS", ReadCallinfoBbs, 20, CallinfoLines},
      {"DORINFO1.DEF", "NODE1/DORINFO1.DEF", ReadDorinfoDef, 40, DorinfoLines},
      {"CHAIN.TXT", "NODE1/CHAIN.TXT", ReadChainTxt, 130, ChainTxtLines},
      {"DOOR32.SYS", "NODE1/DOOR32.SYS", ReadDoor32Sys, 35, Door32Lines},
      {"SFDOORS.DAT", "NODE1/SFDOORS.DAT", ReadSfdoorsDat, 120, SfdoorsLines},
      {"TRIBBS.SYS", "NODE1/TRIBBS.SYS", ReadTribbsSys, 73, TribbsLines, SysopFromConfiguration},
      {"USERINFO.DAT", "NODE1/USERINFO.DAT", ReadUserinfoDat, 75, UserinfoLines, DoorSysFirst},
      {"GTUSER.BBS", "NODE1/GTUSER.BBS", ReadGtuserBbs, 45, nullptr},
      {"PCBOARD.SYS", "PCB/PCBOARD.SYS", ReadPcboardSys, 50, nullptr},
  };
  return readers;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The record the reader makes of `data` stored under `stored`.
CallerRecord ReadAs(const Reader& r, const std::string& data, const std::string& stored) {
  TestDoor t;
  if (r.before) r.before(t);
  t.files.Put(stored, data);
  t.door.rec.DropFilePath = r.path;
  r.read(t.door);
  return t.door.rec;
}

TEST(DropFileReadersTest, AMissingFileIsError53AtTheReadersLocation) {
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    TestDoor t;
    t.door.rec.DropFilePath = r.path;
    EXPECT_EQ(MissingAt([&] { r.read(t.door); }), r.missingAt);
    EXPECT_EQ(t.door.rec.UserName, "");
  }
}

TEST(DropFileReadersTest, LineEndsAndNameCaseDoNotMatter) {
  struct Form {
    const char* name;
    std::function<std::string(const std::vector<std::string>&)> text;
    bool lowerName;
  };
  const Form forms[] = {
      {"LF", [](const auto& l) { return Lines(l, "\n"); }, false},
      {"CR", [](const auto& l) { return Lines(l, "\r"); }, false},
      {"mixed", [](const auto& l) { return MixedLines(l); }, false},
      {"lower-case name, LF", [](const auto& l) { return Lines(l, "\n"); }, true},
      {"lower-case name, mixed", [](const auto& l) { return MixedLines(l); }, true},
  };
  for (const Reader& r : Readers()) {
    if (r.lines == nullptr) continue;
    const CallerRecord crlf = ReadAs(r, Lines(r.lines()), r.path);
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(r.name) + ", " + f.name);
      const std::string stored = f.lowerName ? Lower(r.path) : r.path;
      EXPECT_EQ(RecordDiff(crlf, ReadAs(r, f.text(r.lines()), stored)), "");
    }
  }
}

}  // namespace
}  // namespace gatewright
