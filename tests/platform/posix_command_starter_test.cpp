// The real fork and exec: what the command gets (arguments, environment,
// input, a session of its own) and how its end is told. The time limit and
// the detached start are tried end to end on the door itself.
#include "platform/posix_command_starter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "scratch_dir.h"

namespace gatewright {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PosixCommandStarterTest : public ::testing::Test {
 protected:
  DetachedCommand Shell(const std::string& script) {
    DetachedCommand c;
    c.program = "/bin/sh";
    c.args = {"sh", "-c", script, "name", "two words"};
    c.environment = {"PATH=/usr/bin:/bin", "OUT=" + dir.path()};
    return c;
  }
  ScratchDir dir;
  PosixCommandStarter starter;
};

TEST_F(PosixCommandStarterTest, TheCommandGetsItsWordsEnvironmentAndInputAlone) {
  DetachedCommand c = Shell(
      "printf '%s|' \"$@\" > \"$OUT/args\"; env | sort > \"$OUT/env\"; cat > \"$OUT/in\"; "
      "read -r _ _ _ _ pgid sid _ < /proc/$$/stat; echo \"$$ $pgid $sid\" > \"$OUT/ids\"; "
      "ls /proc/self/fd > \"$OUT/fds\"; exit 3");
  c.input = std::string(100000, 'x') + "\r\nend\r\n";
  const CommandEnd end = starter.Run(c);
  EXPECT_EQ(end.kind, CommandEnd::Kind::kExited);
  EXPECT_EQ(end.code, 3);
  EXPECT_EQ(end.Describe(), "exited with status 3");
  EXPECT_EQ(Slurp(dir / "args"), "two words|");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Slurp(dir / "env"),
            "OUT=" + dir.path() + "\nPATH=/usr/bin:/bin\nPWD=" + std::string(cwd) + "\n");
  EXPECT_EQ(Slurp(dir / "in"), c.input);
  // Its own session and process group.
  int pid = 0, pgid = 0, sid = 0;
  std::istringstream(Slurp(dir / "ids")) >> pid >> pgid >> sid;
  EXPECT_EQ(pgid, pid);
  EXPECT_EQ(sid, pid);
  // Standard input, output and error, and nothing of this process's (the
  // list's own descriptor for the directory aside).
  EXPECT_EQ(Slurp(dir / "fds"), "0\n1\n2\n3\n");
}

TEST_F(PosixCommandStarterTest, HowACommandEndedIsTold) {
  CommandEnd end = starter.Run(Shell("cat > /dev/null; exit 0"));
  EXPECT_TRUE(end.Succeeded());
  end = starter.Run(Shell("kill -9 $$"));
  EXPECT_EQ(end.kind, CommandEnd::Kind::kSignalled);
  EXPECT_EQ(end.code, 9);
  EXPECT_EQ(end.Describe(), "was ended by signal 9 (SIGKILL)");
  // A command that leaves its input unread is no fault of the delivery.
  DetachedCommand deaf = Shell("exit 0");
  deaf.input = std::string(1 << 20, 'x');
  EXPECT_TRUE(starter.Run(deaf).Succeeded());

  DetachedCommand missing = Shell("");
  missing.program = dir / "gone";
  end = starter.Run(missing);
  EXPECT_EQ(end.kind, CommandEnd::Kind::kNotStarted);
  EXPECT_EQ(end.code, ENOENT);
  EXPECT_EQ(end.Describe(), "could not be started: No such file or directory");
  EXPECT_EQ((CommandEnd{CommandEnd::Kind::kTimedOut, 0, 1500}).Describe(),
            "was still running after 1500 ms and was ended");
}

TEST_F(PosixCommandStarterTest, ProgramsFoundAsAShellFindsThem) {
  dir.Write("tool", "#!/bin/sh\n", 0700);
  dir.Write("plain", "text\n", 0644);
  mkdir((dir / "folder").c_str(), 0755);
  EXPECT_EQ(starter.FindProgram("sh", "/nonexistent:/bin").path, "/bin/sh");
  EXPECT_EQ(starter.FindProgram("tool", "/bin:" + dir.path()).path, dir / "tool");
  EXPECT_EQ(starter.FindProgram(dir / "tool", "").path, dir / "tool");
  struct Case {
    std::string word;
    int dosError;
    const char* why;
  };
  const Case cases[] = {
      {"no-such-program", 53, "no-such-program (looked for in PATH): No such file"},
      {dir / "gone", 53, "No such file"},
      {dir / "folder", 53, "not a regular file"},
      {"plain", 70, "Permission denied"},
      {"", 53, "an empty program name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ProgramLookup found = starter.FindProgram(c.word, dir.path());
    EXPECT_FALSE(found.path.has_value());
    EXPECT_EQ(found.dosError, c.dosError);
    EXPECT_NE(found.why.find(c.why), std::string::npos) << found.why;
  }
}

// The orders go to the program's input: a program another account could
// change, or put in its place, is refused whoever it is found by.
TEST_F(PosixCommandStarterTest, OnlyAProgramNoOtherAccountCanChangeRuns) {
  const uid_t other = 65534;  // nobody
  auto program = [&](const std::string& name, mode_t mode) {
    dir.Write(name, "#!/bin/sh\n", 0700);
    chmod((dir / name).c_str(), mode);
  };
  auto folder = [&](const std::string& name, mode_t mode) {
    dir.Mkdir(name, 0700);
    chmod((dir / name).c_str(), mode);
  };
  program("fit", 0755);
  program("open", 0777);
  program("group", 0770);
  folder("shared", 0777);
  program("shared/tool", 0700);
  folder("sticky", 01777);
  program("sticky/tool", 0700);
  folder("sticky/theirs", 0755);
  program("sticky/theirs/tool", 0700);
  ASSERT_EQ(symlink((dir / "fit").c_str(), (dir / "shared/link").c_str()), 0);
  program("theirs", 0755);
  const bool root = geteuid() == 0 &&
                    chown((dir / "theirs").c_str(), other, other) == 0 &&
                    chown((dir / "sticky/theirs").c_str(), other, other) == 0;
  struct Case {
    std::string word;
    const char* why;  // "" when it runs
  };
  std::vector<Case> cases = {
      {dir / "fit", ""},
      {dir / "sticky/tool", ""},  // /tmp's rule: the entry below is this account's
      {dir / "open", "has mode 0777: other accounts may change it"},
      {dir / "group", "has mode 0770"},
      {dir / "shared/tool", "shared has mode 0777: other accounts may replace"},
      {dir / "shared/link", "shared has mode 0777"},
  };
  if (root) {
    cases.push_back({dir / "theirs", "belongs to another account (uid 65534)"});
    cases.push_back({dir / "sticky/theirs/tool", "theirs belongs to another account"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ProgramLookup found = starter.FindProgram(c.word, "");
    if (*c.why == '\0') {
      EXPECT_TRUE(found.path.has_value()) << found.why;
      continue;
    }
    EXPECT_FALSE(found.path.has_value());
    EXPECT_EQ(found.dosError, 70);
    EXPECT_NE(found.why.find(c.why), std::string::npos) << found.why;
  }
  // Through PATH alike.
  EXPECT_FALSE(starter.FindProgram("tool", dir / "shared").path.has_value());
}

}  // namespace
}  // namespace gatewright
