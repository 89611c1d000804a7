// The sysop shell against the real OS: a shell on a pseudo-terminal in its own
// session with nothing of the door inherited, and the wait that ends with the call.
#include "platform/posix_shell_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pty_pair.h"
#include "scratch_dir.h"

namespace gatewright {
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

// The shell waits for its own end; the call ends first, once the shell has
// begun (it has written its pid), and the shell ends with the call. Whether
// the runner reaps it at once or leaves a zombie or a process that dies a
// moment later depends on how fast a signalled shell dies, so the check
// waits for the shell's end itself rather than looking at one instant.
class ShellEndsWithTheCall : public PosixShellRunnerTest {
 protected:
  pid_t shell = 0;

  void SetUp() override {
    PosixShellRunnerTest::SetUp();
    // Written whole, then renamed: a reader never sees half a pid.
    ShellScript("echo $$ > " + (dir / "pid.new") + " && mv " + (dir / "pid.new") + " " +
                (dir / "pid") + "\nexec sleep 30");
  }
  void TearDown() override {
    if (shell > 0) kill(shell, SIGKILL);  // only after a failure above
    PosixShellRunnerTest::TearDown();
  }
  /// The shell's pid, once it has written it; 0 when it never does.
  pid_t AwaitShell() {
    // Bounded so that a shell that never starts fails the test, not the suite.
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(dir / "pid");
      int pid = 0;
      if (in >> pid && pid > 0) return pid;
      usleep(10000);
    }
    return 0;
  }
  /// Ends the call from another thread once the shell runs, as `hang_up` does.
  std::thread HangUpOnceTheShellRuns(std::function<void()> hang_up) {
    return std::thread([this, hang_up = std::move(hang_up)] {
      shell = AwaitShell();
      hang_up();
    });
  }
  /// Waits for the shell to be gone: reaped by the runner, or reaped here.
  void ExpectShellEnded() {
    ASSERT_GT(shell, 0) << "the shell never wrote its pid";
    int status = 0;
    pid_t w;
    while ((w = waitpid(shell, &status, 0)) < 0 && errno == EINTR) {
    }
    if (w == shell) {
      EXPECT_TRUE(WIFSIGNALED(status)) << "the shell ended on its own, status " << status;
    } else {
      EXPECT_EQ(errno, ECHILD);  // the runner reaped it already
    }
    EXPECT_EQ(kill(shell, 0), -1) << "the shell was left running";
    shell = 0;
  }
};

TEST_F(ShellEndsWithTheCall, HangUpOfTheCallersLine) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  PosixShellRunner runner([&] { return pty.slave_path; }, [&] { return sv[0]; }, -1,
                          [] { return false; });
  // The caller hangs up while the sysop is away.
  std::thread caller = HangUpOnceTheShellRuns([&] { close(sv[1]); });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kCallGone);
  caller.join();
  close(sv[0]);
  ExpectShellEnded();
}

TEST_F(ShellEndsWithTheCall, SignalThatEndsTheCall) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  int asked = 0;
  PosixShellRunner runner([&] { return pty.slave_path; }, [] { return -1; }, p[0], [&] {
    char c;
    while (read(p[0], &c, 1) == 1 && ++asked == 1) break;
    return true;
  });
  std::thread board = HangUpOnceTheShellRuns([&] { EXPECT_EQ(write(p[1], "x", 1), 1); });
  EXPECT_EQ(runner.RunInteractive(), ShellRunner::Outcome::kCallGone);
  board.join();
  EXPECT_EQ(asked, 1);
  close(p[0]);
  close(p[1]);
  ExpectShellEnded();
}

}  // namespace
}  // namespace gatewright
