// The sysop shell against the real OS: a shell on a pseudo-terminal in its own
// session with nothing of the door inherited, and the wait that ends with the call.
#include "platform/posix_shell_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pty_pair.h"
#include "scratch_dir.h"

namespace tallimar {
namespace {

class PosixShellRunnerTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  PtyPair pty;
  std::string oldShell;
  bool hadShell = false;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    if (const char* s = std::getenv("SHELL")) {
      hadShell = true;
      oldShell = s;
    }
  }
  void TearDown() override {
    if (hadShell) {
      setenv("SHELL", oldShell.c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }
  /// Makes $SHELL a script with `body`.
  void ShellScript(const std::string& body) {
    dir.Write("shell.sh", "#!/bin/sh\n" + body + "\n", 0755);
    setenv("SHELL", (dir / "shell.sh").c_str(), 1);
  }
  /// The terminal's output up to `end`, or what came within about two seconds.
  std::string ReadMasterUntil(const std::string& end) {
    std::string out;
    for (int i = 0; i < 20 && out.find(end) == std::string::npos; ++i) out += pty.ReadMaster(100);
    return out;
  }
};

TEST_F(PosixShellRunnerTest, ShellGetsTheConsoleAndNothingElse) {
  // A descriptor of the door left open without close-on-exec by mistake.
  int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  ShellScript(
      "[ -r /dev/tty ] && exec 3</dev/tty && echo CONTROLLING-TERMINAL; exec 3<&-\n"
      "echo ARGS:$*\n"
      "exec ls -1 /proc/self/fd");
  PosixShellRunner runner([&] { return pty.slave_path; }, [] { return -1; }, -1,
                          [] { return false; });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kShellEnded);
  std::string out = ReadMasterUntil("\r\n3\r\n");
  close(stray);
  EXPECT_NE(out.find("CONTROLLING-TERMINAL"), std::string::npos) << out;
  EXPECT_NE(out.find("ARGS:-i"), std::string::npos) << out;
  // ls lists 0, 1, 2 and the directory it is reading, nothing of the door.
  std::string listing = out.substr(out.rfind("ARGS:"));
  listing = listing.substr(listing.find('\n') + 1);
  EXPECT_EQ(listing, "0\r\n1\r\n2\r\n3\r\n") << out;
}

TEST_F(PosixShellRunnerTest, FailedExecEndsTheChildAtOnce) {
  setenv("SHELL", (dir / "no-such-shell").c_str(), 1);
  PosixShellRunner runner([&] { return pty.slave_path; }, [] { return -1; }, -1,
                          [] { return false; });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kShellEnded);
}

TEST_F(PosixShellRunnerTest, NoConsoleNoShell) {
  ShellScript("touch " + (dir / "ran"));
  PosixShellRunner runner([] { return std::string(); }, [] { return -1; }, -1,
                          [] { return false; });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kShellEnded);
  EXPECT_FALSE(std::ifstream(dir / "ran").good());
}

// The shell waits for its own end; the call ends first.
class ShellOutlivesTheCall : public PosixShellRunnerTest {
 protected:
  void SetUp() override {
    PosixShellRunnerTest::SetUp();
    ShellScript("echo $$ > " + (dir / "pid") + "\nexec sleep 30");
  }
  void TearDown() override {
    std::ifstream in(dir / "pid");
    int pid = 0;
    if (in >> pid && pid > 0) {
      EXPECT_EQ(kill(pid, 0), 0) << "the shell was left running";
      kill(pid, SIGKILL);
    }
    PosixShellRunnerTest::TearDown();
  }
  void WaitForPidFile() {
    for (int i = 0; i < 200 && !std::ifstream(dir / "pid").good(); ++i) usleep(10000);
  }
};

TEST_F(ShellOutlivesTheCall, HangUpOfTheCallersLine) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  PosixShellRunner runner([&] { return pty.slave_path; }, [&] { return sv[0]; }, -1,
                          [] { return false; });
  close(sv[1]);  // the caller hangs up while the sysop is away
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kCallGone);
  WaitForPidFile();
  close(sv[0]);
}

TEST_F(ShellOutlivesTheCall, SignalThatEndsTheCall) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  int asked = 0;
  PosixShellRunner runner([&] { return pty.slave_path; }, [] { return -1; }, p[0], [&] {
    char c;
    while (read(p[0], &c, 1) == 1 && ++asked == 1) break;
    return true;
  });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kCallGone);
  EXPECT_EQ(asked, 1);
  WaitForPidFile();
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace tallimar
