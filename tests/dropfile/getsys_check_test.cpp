#include <gtest/gtest.h>

#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

TEST(CheckDropFileExistsTest, PresentFileShowsNothing) {
  TestDoor t;
  t.files.Put("node1/door.sys", "");
  CheckDropFileExists(t.door, "NODE1/DOOR.SYS", 30);
  EXPECT_TRUE(t.terminal.notices.empty());
  EXPECT_EQ(t.screen.Beeps(), 0);
}

TEST(CheckDropFileExistsTest, MissingOrUnreadableFileIsReportedWithItsLocation) {
  for (bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "missing");
    TestDoor t;
    if (unreadable) {
      t.files.Put("NODE1/DOOR.SYS", "COM1\r\n");
      t.files.read_errors["NODE1/DOOR.SYS"] = 70;
    }
    const std::optional<DropFileFault> fault =
        FaultOf([&] { CheckDropFileExists(t.door, "NODE1/DOOR.SYS", 77); });
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, DropFileFault::Kind::kMissing);
    EXPECT_EQ(fault->path, "NODE1/DOOR.SYS");
    EXPECT_EQ(fault->location, 77);
    EXPECT_EQ(t.screen.Beeps(), 0) << "the reader shows nothing";
  }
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
}  // namespace gatewright
