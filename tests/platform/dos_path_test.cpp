#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fakes/fake_environment.h"
#include "scratch_dir.h"

namespace tallimar {
namespace {

TEST(DosPathTest, ParsesSeparatorsAndDriveLetters) {
  FakeEnvironment env;
  env.vars["GATEWRIGHT_DRIVE_C"] = "/srv/bbs/c";
  env.vars["GATEWRIGHT_DRIVE_E"] = "";
  struct Case {
    const char* path;
    std::string base;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "/srv/bbs/c", {"PCB", "PCBOARD.SYS"}},
      {"c:\\pcb\\pcboard.sys", "/srv/bbs/c", {"pcb", "pcboard.sys"}},
      {"C:PCB\\X", "/srv/bbs/c", {"PCB", "X"}},
      {"C:", "/srv/bbs/c", {}},
      {"D:\\PCB\\X", "/", {"PCB", "X"}},  // unmapped drive: dropped
      {"D:X", "", {"X"}},
      {"E:\\X", "/", {"X"}},  // set but empty counts as unset
      {"\\PCB\\X", "/", {"PCB", "X"}},
      {"/home/bbs/door.sys", "/", {"home", "bbs", "door.sys"}},
      {"NODE1\\DOOR.SYS", "", {"NODE1", "DOOR.SYS"}},
      {"a\\\\b//c\\", "", {"a", "b", "c"}},
      {".\\x\\.\\y", "", {"x", "y"}},
      {"..\\up", "", {"..", "up"}},
      {"1:X", "", {"1:X"}},  // not a drive letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosPath p = ParseDosPath(c.path, env);
    EXPECT_EQ(p.base, c.base);
    EXPECT_EQ(p.names, c.names);
    EXPECT_FALSE(p.empty_text);
  }
  EXPECT_TRUE(ParseDosPath("", env).empty_text);
}

class DosPathLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    env.vars["GATEWRIGHT_DRIVE_C"] = dir.path();
    dir.Mkdir("pcb");
    dir.Write("pcb/door.sys", "x");
    dir.Write("pcb/Twin.txt", "1");
    dir.Write("pcb/TWIN.txt", "2");
    dir.Mkdir("pcb/Node");
    dir.Mkdir("pcb/NODE");
    dir.Write("plain", "");
  }
  PathLookup Find(const std::string& path) { return LookupDosPath(ParseDosPath(path, env)); }

  ScratchDir dir;
  FakeEnvironment env;
};

TEST_F(DosPathLookupTest, FindsNamesExactlyOrBySingleCaseInsensitiveMatch) {
  struct Case {
    const char* path;
    int error;
    std::string found;  // below the scratch directory
  };
  const Case cases[] = {
      {"C:\\PCB\\DOOR.SYS", 0, "pcb/door.sys"},
      {"C:\\pcb\\door.sys", 0, "pcb/door.sys"},
      {"C:\\Pcb\\Door.Sys", 0, "pcb/door.sys"},
      {"C:\\PCB", 0, "pcb"},
      {"C:\\PCB\\Twin.txt", 0, "pcb/Twin.txt"},  // exact wins over the other case
      {"C:\\PCB\\TWIN.txt", 0, "pcb/TWIN.txt"},
      {"C:\\PCB\\twin.txt", ENOENT, "pcb/twin.txt"},  // two matches: none
      {"C:\\PCB\\NEW.TXT", ENOENT, "pcb/NEW.TXT"},    // given spelling in the found dir
      {"C:\\PCB\\node\\x", ENOTDIR, ""},              // ambiguous directory
      {"C:\\NOPE\\DOOR.SYS", ENOTDIR, ""},
      {"C:\\PLAIN\\X", ENOTDIR, ""},  // a file on the way
      {"C:\\PCB\\DOOR.SYS\\X", ENOTDIR, ""},
      {"", EINVAL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathLookup got = Find(c.path);
    EXPECT_EQ(got.error, c.error);
    if (!c.found.empty()) {
      EXPECT_EQ(got.path, dir / c.found);
    }
  }
  EXPECT_EQ(Find("C:\\PCB\\" + std::string(300, 'A')).error, ENAMETOOLONG);
}

TEST_F(DosPathLookupTest, UnmappedDriveIsDroppedFromAnAbsolutePath) {
  std::string dos = "Q:" + dir.path() + "/PCB/DOOR.SYS";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  PathLookup got = Find(dos);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(got.path, dir / "pcb/door.sys");
}

}  // namespace
}  // namespace tallimar
