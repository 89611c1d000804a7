// The short form of the sysop's report: no absolute path of the board's
// layout, the door's own files by their relative names, others by base name
// and what names them.
#include "display/fatal_report.h"

#include <gtest/gtest.h>

#include "fakes/test_door.h"

namespace gatewright {
namespace {

TEST(WithoutAbsolutePathsTest, Table) {
  const std::vector<PathNamer> namers = {{"door.sys", "line 1 of tallimar.cfg"}};
  struct Case {
    const char* name;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"a file in the door's directory", "find /srv/door/tallimar.scr: No such file",
       "find tallimar.scr: No such file"},
      {"deeper in the door's directory", "open /srv/door/node1/DOOR.SYS: No such file",
       "open node1/DOOR.SYS: No such file"},
      {"named by line 1, mid-sentence", "the drop file /sbbs/node1/DOOR.SYS is missing",
       "the drop file DOOR.SYS, line 1 of tallimar.cfg, is missing"},
      {"named by line 1, before a colon", "open /sbbs/node1/DOOR.SYS: Permission denied",
       "open DOOR.SYS, line 1 of tallimar.cfg: Permission denied"},
      {"a DOS path with its drive", "the drop file C:\\PCB\\DOOR.SYS is missing",
       "the drop file DOOR.SYS, line 1 of tallimar.cfg, is missing"},
      {"a file nothing names", "stat /var/spool/x/PCBOARD.DAT: No such file",
       "stat PCBOARD.DAT: No such file"},
      {"a directory with its separator", "no such directory for /var/bbs/ here",
       "no such directory for bbs here"},
      {"quoted", "malformed connection \"/dev/ttyS9\"", "malformed connection \"ttyS9\""},
      {"a sibling that only starts like the door's directory", "open /srv/doors/x.cfg: gone",
       "open x.cfg: gone"},
      {"no path at all", "a number does not fit its 16-bit field",
       "a number does not fit its 16-bit field"},
      {"a slash inside a word stays", "read and/or write", "read and/or write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithoutAbsolutePaths(c.text, "/srv/door", namers), c.shown);
  }
}

TEST(WithoutAbsolutePathsTest, NamersOfTheDoor) {
  TestDoor t;
  t.door.DoorDirectory = "/srv/door";
  t.door.ConfigPath = "/etc/tallimar/node2.cfg";
  t.door.rec.DropFilePath = "/sbbs/node2/door32.sys";
  EXPECT_EQ(WithoutAbsolutePaths("a /x/DOOR32.SYS and /etc/tallimar/node2.cfg here",
                                 t.door.DoorDirectory, KnownNamers(t.door)),
            "a DOOR32.SYS, line 1 of node2.cfg, and node2.cfg, named on the command line, here");
}

// The error log's form keeps each path whole; a known file is followed by
// what names it, a clause's comma kept.
TEST(NamedPathsTest, PathsStayWholeAndKnownOnesAreNamed) {
  const std::vector<PathNamer> namers = {{"DOOR.SYS", "line 1 of tallimar.cfg"}};
  const struct {
    const char* text;
    const char* named;
  } cases[] = {
      {"the drop file /bbs/node1/door.sys is missing",
       "the drop file /bbs/node1/door.sys, line 1 of tallimar.cfg, is missing"},
      {"open /bbs/DOOR.SYS: gone", "open /bbs/DOOR.SYS, line 1 of tallimar.cfg: gone"},
      {"open /dev/ttyS1: No such device", "open /dev/ttyS1: No such device"},
      {"DOOR.SYS relative stays", "DOOR.SYS relative stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedPaths(c.text, namers), c.named) << c.text;
}

}  // namespace
}  // namespace gatewright
