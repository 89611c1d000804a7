#include "platform/posix_file_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scratch_dir.h"

namespace gatewright {
namespace {

TEST(PosixFileProbeTest, KindModeAndLinks) {
  ScratchDir dir;
  dir.Write("ledger", "", 0640);
  dir.Mkdir("sub", 0750);
  ASSERT_EQ(symlink((dir / "ledger").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);

  struct Case {
    const char* name;
    bool exists, link, regular, directory;
    unsigned mode;
  };
  const Case cases[] = {
      {"ledger", true, false, true, false, 0640}, {"sub", true, false, false, true, 0750},
      {"link", true, true, true, false, 0640},  // the mode of what it leads to
      {"dangling", true, true, false, false, 0},  {"missing", false, false, false, false, 0},
  };
  PosixFileProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileFacts f = probe.Probe(dir / c.name);
    EXPECT_EQ(f.exists, c.exists);
    EXPECT_EQ(f.link, c.link);
    EXPECT_EQ(f.regular, c.regular);
    EXPECT_EQ(f.directory, c.directory);
    EXPECT_EQ(f.mode, c.mode);
  }
}

// Root passes every permission bit, so the rights are looked at as the
// unprivileged user, whom a directory of root's at 0755 does not let in.
TEST(PosixFileProbeTest, RightsAreThoseOfTheRunningAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a part as the unprivileged user";
  ScratchDir dir;
  dir.Mkdir("closed", 0755);
  dir.Mkdir("open", 0777);
  dir.Write("open/mine", "", 0666);
  dir.Write("open/readonly", "", 0444);
  int rc = RunInChild(
      [&] {
        PosixFileProbe probe;
        int bad = 0;
        if (probe.Probe(dir / "closed").writable) bad |= 1;
        if (!probe.Probe(dir / "open").writable) bad |= 2;
        if (!probe.Probe(dir / "open/mine").writable) bad |= 4;
        FileFacts ro = probe.Probe(dir / "open/readonly");
        if (ro.writable || !ro.readable) bad |= 8;
        return bad;
      },
      true);
  if (rc == kCannotDropPrivileges) GTEST_SKIP() << "cannot become the unprivileged user";
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace gatewright
