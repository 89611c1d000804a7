#include <gtest/gtest.h>

#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

namespace tallimar {
namespace {

TEST(CheckDropFileExistsTest, PresentFileShowsNothing) {
  TestDoor t;
  t.files.Put("node1/door.sys", "");
  CheckDropFileExists(t.door, "NODE1/DOOR.SYS", 30);
  EXPECT_TRUE(t.terminal.notices.empty());
  EXPECT_EQ(t.screen.Beeps(), 0);
}

TEST(CheckDropFileExistsTest, MissingFileReportsWaitsAndEndsThroughTheFatalPath) {
  TestDoor t;
  t.door.ConfigPath = "tallimar.cfg";
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(t.Run([&] { CheckDropFileExists(t.door, "NODE1/DOOR.SYS", 77); }), 1);
  EXPECT_TRUE(t.terminal.notices.empty()) << "the local text stays off standard error";
  EXPECT_EQ(t.terminal.reports.size(), 1u);
  EXPECT_GE(t.clock.MonotonicMs() - start, 4000);
  std::string log = t.files.Data("GATEWR.ERR");
  EXPECT_EQ(log.rfind("Gatewright: ERROR #  53  in Line 77 (the drop file NODE1/DOOR.SYS, line 1 "
                      "of tallimar.cfg, is missing or unreadable)  ON 12-22-2026 AT ",
                      0),
            0u)
      << log;
}

// The sysop who reads only the error log learns which file is missing and
// which line of the configuration names it, the full path kept.
TEST(CheckDropFileExistsTest, ErrorLogNamesAnAbsoluteDropFileAndItsLine) {
  TestDoor t;
  t.door.ConfigPath = "tallimar.cfg";
  t.door.rec.DropFilePath = "/bbs/node2/DOOR.SYS";
  EXPECT_EQ(t.Run([&] { CheckDropFileExists(t.door, "/bbs/node2/DOOR.SYS", 30); }), 1);
  EXPECT_EQ(t.terminal.reports,
            std::vector<std::string>{"tallimar: fatal error 53 (File not found) at location 30: "
                                     "the drop file DOOR.SYS, line 1 of tallimar.cfg, is missing "
                                     "or unreadable"});
  const std::string log = t.files.Data("GATEWR.ERR");
  EXPECT_EQ(log.rfind("Gatewright: ERROR #  53  in Line 30 (the drop file /bbs/node2/DOOR.SYS, "
                      "line 1 of tallimar.cfg, is missing or unreadable)  ON ",
                      0),
            0u)
      << log;
}

// The sysop's report names line 1 of the configuration for a relative
// drop-file path as it does for an absolute one outside the door's directory.
TEST(CheckDropFileExistsTest, ReportNamesLineOneOfTheConfigurationWhateverThePathsForm) {
  const char* const paths[] = {"DOOR.SYS", "/srv/bbs/node1/DOOR.SYS", "C:\\PCB\\DOOR.SYS"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    TestDoor t;
    t.door.DoorDirectory = "/srv/doors/tallimar";
    t.door.ConfigPath = "/srv/doors/tallimar/tallimar.cfg";
    t.door.rec.DropFilePath = path;  // as the readers set it first
    EXPECT_EQ(t.Run([&] { CheckDropFileExists(t.door, path, 30); }), 1);
    ASSERT_EQ(t.terminal.reports.size(), 1u);
    EXPECT_NE(t.terminal.reports[0].find(
                  ": the drop file DOOR.SYS, line 1 of tallimar.cfg, is missing or unreadable"),
              std::string::npos)
        << t.terminal.reports[0];
  }
}

TEST(CheckDropFileExistsTest, UnreadableFileCountsAsMissing) {
  TestDoor t;
  t.files.Put("NODE1/DOOR.SYS", "COM1\r\n");
  t.files.read_errors["NODE1/DOOR.SYS"] = 70;
  EXPECT_EQ(t.Run([&] { CheckDropFileExists(t.door, "NODE1/DOOR.SYS", 30); }), 1);
  EXPECT_NE(t.files.Data("GATEWR.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);
}

TEST(WriteDropFileTest, ChoosesTheWriterByKind) {
  struct Case {
    int16_t kind;
    bool known;
    bool writes;
  };
  const Case cases[] = {{0, false, false}, {-1, false, false}, {12, false, false},
                        {3, true, true},   {4, true, true},    {5, true, false},
                        {6, true, true},   {7, true, true},    {8, true, true},
                        {9, true, false},  {10, true, true},   {11, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestDoor t;
    t.files.Put("DROP", "as the BBS wrote it\r\n");
    t.door.rec.DropFilePath = "DROP";
    t.door.rec.DropFileKind = static_cast<DropKind>(c.kind);
    EXPECT_EQ(WriteDropFile(t.door), c.known);
    EXPECT_EQ(t.files.Data("DROP") != "as the BBS wrote it\r\n", c.writes);
  }
}

TEST(WriteDropFileTest, WriteFailureCarriesTheFormatsLocation) {
  TestDoor t;
  t.files.Put("DOOR.SYS", "");
  t.files.write_errors["DOOR.SYS"] = 61;
  t.door.rec.DropFilePath = "DOOR.SYS";
  t.door.rec.DropFileKind = DropKind::kDoorSys;
  try {
    WriteDropFile(t.door);
    FAIL() << "no error";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 61);
    EXPECT_EQ(e.location, 30);
  }
  EXPECT_EQ(t.files.Data("DOOR.SYS"), "");
}

// The writers are bound to the kinds apart from the kinds' table: a kind the
// table says is written back must have a writer, and one it says is left as
// the BBS wrote it must have none. A writer goes to the files (this is no
// real drop file, so it may fail there); no writer leaves them untouched.
TEST(WriteDropFileTest, WritesBackTheKindsTheTableSaysAndNoOthers) {
  for (const DropKindFacts& f : kDropKinds) {
    SCOPED_TRACE(std::string(f.name));
    TestDoor t;
    t.files.Put("DROP", "as the BBS wrote it\r\n");
    t.door.rec.DropFilePath = "DROP";
    t.door.rec.DropFileKind = f.kind;
    bool known = false, refused = false;
    try {
      t.Run([&] { known = WriteDropFile(t.door); });
      EXPECT_TRUE(known);
    } catch (const DosError&) {
      refused = true;  // a writer that met a file not of its kind
    }
    EXPECT_EQ(refused || !t.files.log.empty(), f.write_back != WriteBack::kNone);
  }
}

}  // namespace
}  // namespace tallimar
