#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "fakes/fake_environment.h"
#include "scratch_dir.h"

namespace gatewright {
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
}  // namespace gatewright

namespace gatewright {
namespace {

// The folder's modification time set back, as a folder left alone for a while is.
void Age(const std::string& folder) {
  timespec old[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old, 0), 0);
}

// A folder searched for many other spellings is read once while it stays as
// it was (a name with another spelling there costs one read more, once), and
// again once it changes or while it changed a moment ago.
TEST_F(DosPathLookupTest, AFolderIsReadOnceForEveryOtherSpellingLookedFor) {
  FolderListings listings;
  Age(dir.path() + "/pcb");
  const auto find = [&](const std::string& path) {
    return LookupDosPath(ParseDosPath(path, env), &listings);
  };
  for (const char* name : {"C:\\pcb\\missing", "C:\\pcb\\other", "C:\\pcb\\x"}) {
    EXPECT_EQ(find(name).error, ENOENT) << name;
  }
  EXPECT_EQ(listings.Reads(), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(find("C:\\pcb\\DOOR.SYS").path, dir.path() + "/pcb/door.sys");
  }
  EXPECT_EQ(listings.Reads(), 2u);
  EXPECT_EQ(find("C:\\pcb\\twin.txt").error, ENOENT) << "two matches count as none";

  dir.Write("pcb/Later.txt", "3");
  const size_t before = listings.Reads();
  EXPECT_EQ(find("C:\\pcb\\LATER.TXT").path, dir.path() + "/pcb/Later.txt") << "changed since";
  EXPECT_EQ(find("C:\\pcb\\later.txt").path, dir.path() + "/pcb/Later.txt");
  EXPECT_GT(listings.Reads(), before + 2) << "changed within a second of its reading, read again";
  ASSERT_EQ(unlink((dir.path() + "/pcb/Later.txt").c_str()), 0);
  Age(dir.path() + "/pcb");
  EXPECT_EQ(find("C:\\pcb\\LATER.TXT").error, ENOENT) << "a name gone since is not found";
}

// A name looked for only as spelled is found so or is missing: its folder is
// never read for it, however many files it holds; the folders on the way are
// still found in any case.
TEST_F(DosPathLookupTest, ANameLookedForAsSpelledReadsNoFolder) {
  FolderListings listings;
  const auto find = [&](const std::string& path) {
    return LookupDosPath(ParseDosPath(path, env), &listings, LastName::kExact);
  };
  EXPECT_EQ(find("C:\\PCB\\door.sys").path, dir.path() + "/pcb/door.sys");
  const size_t root_reads = listings.Reads();  // for PCB's other spelling
  const PathLookup other = find("C:\\pcb\\DOOR.SYS");
  EXPECT_EQ(other.error, ENOENT);
  EXPECT_EQ(other.path, dir.path() + "/pcb/DOOR.SYS") << "the given spelling, in the found folder";
  EXPECT_EQ(find("C:\\pcb\\missing").error, ENOENT);
  EXPECT_EQ(listings.Reads(), root_reads) << "pcb itself is never read";
  EXPECT_EQ(find("C:\\gone\\door.sys").error, ENOTDIR);
}

}  // namespace
}  // namespace gatewright
