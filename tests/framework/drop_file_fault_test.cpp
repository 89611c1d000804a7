#include <gtest/gtest.h>

#include <string>

#include "dropfile/pcboard_fixture.h"
#include "fakes/test_door.h"
#include "framework/drop_file_choice.h"

namespace tallimar {
namespace {

// A reader's report of a drop file the run cannot start from becomes the
// end the sysop sees: the text on the local screen, the pause a key cuts
// short, the report, and exit code 1.
TEST(DropFileFaultTest, TheFrameworkShowsPausesAndEnds) {
  struct Case {
    const char* name;
    int kind;
    const char* path;
    bool shortPcboard;  // a PCBOARD.SYS of 127 bytes, else no file at all
    const char* screenText;  // still shown at the end ("" when the error path drew over it)
    const char* reportStart;
    const char* logStart;  // "" for no GATEWR.ERR line
  };
  const Case cases[] = {
      {"missing DOOR.SYS", 3, "NODE1/DOOR.SYS", false, "",
       "gatewright: fatal error 53 (File not found) at location 30: the drop file NODE1/DOOR.SYS",
       "Gatewright: ERROR #  53  in Line 30  ON "},
      {"missing CHAIN.TXT", 5, "NODE1/CHAIN.TXT", false, "",
       "gatewright: fatal error 53", "Gatewright: ERROR #  53  in Line 130  ON "},
      {"short PCBOARD.SYS", 1, "PCB/PCBOARD.SYS", true, "Error reading PCBOARD.SYS",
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

}  // namespace
}  // namespace tallimar
