#include "platform/terminal_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pty_pair.h"

namespace gatewright {
namespace {

termios Raw(termios t) {
  cfmakeraw(&t);
  return t;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

TEST(TerminalGuardTest, RestoreAllPutsSettingsBackAndSaysFarewell) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const termios cooked = pty.SlaveAttrs();
  ASSERT_TRUE(terminal_guard::Register(pty.slave, cooked, "\x1b[0m\x1b[?25h"));
  termios raw = Raw(cooked);
  tcsetattr(pty.slave, TCSANOW, &raw);
  EXPECT_EQ(terminal_guard::Registered(), 1);

  terminal_guard::RestoreAll();
  EXPECT_TRUE(SameModes(pty.SlaveAttrs(), cooked));
  EXPECT_NE(pty.SlaveAttrs().c_lflag & ICANON, 0u);
  EXPECT_EQ(pty.ReadMaster(), "\x1b[0m\x1b[?25h");
  EXPECT_EQ(terminal_guard::Registered(), 0);
}

TEST(TerminalGuardTest, UnregisteredTerminalIsLeftAlone) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const termios cooked = pty.SlaveAttrs();
  ASSERT_TRUE(terminal_guard::Register(pty.slave, cooked));
  ASSERT_TRUE(terminal_guard::Register(pty.slave, cooked));  // again: one entry
  EXPECT_EQ(terminal_guard::Registered(), 1);
  terminal_guard::Unregister(pty.slave);
  termios raw = Raw(cooked);
  tcsetattr(pty.slave, TCSANOW, &raw);
  terminal_guard::RestoreAll();
  EXPECT_EQ(pty.SlaveAttrs().c_lflag & ICANON, 0u);
}

TEST(TerminalGuardTest, RejectsAnOverlongFarewell) {
  termios t{};
  EXPECT_FALSE(terminal_guard::Register(0, t, std::string(terminal_guard::kMaxFarewell + 1, 'x')));
  EXPECT_EQ(terminal_guard::Registered(), 0);
}

// A child that takes raw mode and then dies: the terminal must come back
// cooked, and the child must still die of its signal (or, under a sanitizer
// that claims the fault, end with its report).
struct CrashCase {
  const char* name;
  int sig;
  bool must_be_signalled;
};

TEST(TerminalGuardTest, CrashRestoresThenStillCrashes) {
  const CrashCase cases[] = {
      {"abort", SIGABRT, true},
      {"segmentation fault", SIGSEGV, false},
      {"bus error", SIGBUS, false},
      {"breakpoint trap", SIGTRAP, true},
      {"refused system call", SIGSYS, true},
      // Signals no handler of the process takes, whose default ends it.
      {"SIGUSR1", SIGUSR1, true},
      {"first real-time signal", SIGRTMIN, true},
      {"last real-time signal", SIGRTMAX, true},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const termios cooked = pty.SlaveAttrs();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A sanitizer's crash report is not what this test looks at.
      int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2);
      terminal_guard::Register(pty.slave, cooked, "bye");
      termios raw = Raw(cooked);
      tcsetattr(pty.slave, TCSANOW, &raw);
      raise(c.sig);
      _exit(0);  // not reached when the crash ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (c.must_be_signalled) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_TRUE(SameModes(pty.SlaveAttrs(), cooked));
    EXPECT_EQ(pty.ReadMaster().substr(0, 3), "bye");
  }
}

}  // namespace
}  // namespace gatewright
