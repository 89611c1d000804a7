#include <gtest/gtest.h>

#include <string>

#include "dropfile/pcboard_fixture.h"
#include "fakes/test_door.h"
#include "dropfile/GETSYS.h"
#include "framework/drop_file_choice.h"
#include "framework/drop_file_fault.h"

namespace gatewright {
namespace {

// A reader's report of a drop file the run cannot start from becomes the
// end the sysop sees: the text on the local screen, the pause a key cuts
// short, the report, and exit code 1.
TEST(DropFileFaultTest, TheFrameworkShowsPausesAndEnds) {
  struct Case {
    const char* name;
    DropKind kind;
    const char* path;
    bool shortPcboard;  // a PCBOARD.SYS of 127 bytes, else no file at all
    const char* screenText;  // still shown at the end ("" when the error path drew over it)
    const char* reportStart;
    const char* logStart;  // "" for no GATEWR.ERR line
  };
  const Case cases[] = {
      {"missing DOOR.SYS", DropKind::kDoorSys, "NODE1/DOOR.SYS", false, "",
       "gatewright: fatal error 53 (File not found) at location 30: the drop file NODE1/DOOR.SYS",
       "Gatewright: ERROR #  53  in Line 30 (the drop file NODE1/DOOR.SYS is missing or unreadable)  ON "},
      {"missing CHAIN.TXT", DropKind::kChainTxt, "NODE1/CHAIN.TXT", false, "",
       "gatewright: fatal error 53", "Gatewright: ERROR #  53  in Line 130 (the drop file NODE1/CHAIN.TXT is missing or unreadable)  ON "},
      {"short PCBOARD.SYS", DropKind::kPcboardSys, "PCB/PCBOARD.SYS", true, "Error reading PCBOARD.SYS",
       "gatewright: error reading PCBOARD.SYS: PCB/PCBOARD.SYS is missing or shorter", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    if (c.shortPcboard) {
      fixture::PutAll(t);
      t.files.Put(c.path, fixture::PcboardSys().substr(0, 127));
    }
    t.door.rec.DropFilePath = c.path;
    const int64_t start = t.clock.MonotonicMs();
    EXPECT_EQ(t.Run([&] { RunDropFileReader(t.door, c.kind); }), 1);
    if (*c.screenText != '\0') {
      EXPECT_TRUE(t.ScreenShows(c.screenText));
    }
    EXPECT_GE(t.screen.Beeps(), 1);
    EXPECT_GE(t.clock.MonotonicMs() - start, 4000) << "the pause before the end";
    // The local text is the console's; standard error gets the one report line.
    EXPECT_TRUE(t.terminal.notices.empty());
    ASSERT_EQ(t.terminal.reports.size(), 1u);
    EXPECT_EQ(t.terminal.reports[0].rfind(c.reportStart, 0), 0u) << t.terminal.reports[0];
    const std::string log = t.files.Has("GATEWR.ERR") ? t.files.Data("GATEWR.ERR") : "";
    EXPECT_EQ(log.rfind(c.logStart, 0), 0u) << log;
    if (*c.logStart == '\0') {
      EXPECT_EQ(log, "");
    }
    EXPECT_EQ(t.door.rec.UserName, "");
  }
}

// A reader's check of the drop file, its report ended as a run ends it.
void EndThroughTheFramework(Door& d, std::string_view path, int location) {
  try {
    CheckDropFileExists(d, path, location);
  } catch (const DropFileFault& fault) {
    EndForDropFileFault(d, fault);
  }
}

TEST(DropFileFaultTest, MissingFileReportsWaitsAndEndsThroughTheFatalPath) {
  TestDoor t;
  t.door.ConfigPath = "tallimar.cfg";
  const int64_t start = t.clock.MonotonicMs();
  EXPECT_EQ(t.Run([&] { EndThroughTheFramework(t.door, "NODE1/DOOR.SYS", 77); }), 1);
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
TEST(DropFileFaultTest, ErrorLogNamesAnAbsoluteDropFileAndItsLine) {
  TestDoor t;
  t.door.ConfigPath = "tallimar.cfg";
  t.door.rec.DropFilePath = "/bbs/node2/DOOR.SYS";
  EXPECT_EQ(t.Run([&] { EndThroughTheFramework(t.door, "/bbs/node2/DOOR.SYS", 30); }), 1);
  EXPECT_EQ(t.terminal.reports,
            std::vector<std::string>{"gatewright: fatal error 53 (File not found) at location 30: "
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
TEST(DropFileFaultTest, ReportNamesLineOneOfTheConfigurationWhateverThePathsForm) {
  const char* const paths[] = {"DOOR.SYS", "/srv/bbs/node1/DOOR.SYS", "C:\\PCB\\DOOR.SYS"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    TestDoor t;
    t.door.DoorDirectory = "/srv/doors/tallimar";
    t.door.ConfigPath = "/srv/doors/tallimar/tallimar.cfg";
    t.door.rec.DropFilePath = path;  // as the readers set it first
    EXPECT_EQ(t.Run([&] { EndThroughTheFramework(t.door, path, 30); }), 1);
    ASSERT_EQ(t.terminal.reports.size(), 1u);
    EXPECT_NE(t.terminal.reports[0].find(
                  ": the drop file DOOR.SYS, line 1 of tallimar.cfg, is missing or unreadable"),
              std::string::npos)
        << t.terminal.reports[0];
  }
}

TEST(DropFileFaultTest, UnreadableFileCountsAsMissing) {
  TestDoor t;
  t.files.Put("NODE1/DOOR.SYS", "COM1\r\n");
  t.files.read_errors["NODE1/DOOR.SYS"] = 70;
  EXPECT_EQ(t.Run([&] { EndThroughTheFramework(t.door, "NODE1/DOOR.SYS", 30); }), 1);
  EXPECT_NE(t.files.Data("GATEWR.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);
}

}  // namespace
}  // namespace gatewright
