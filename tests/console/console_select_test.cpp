#include "console/console_select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "platform/pty_pair.h"

namespace gatewright {
namespace {

// Where the child's standard descriptors point for a case.
enum class Stdio { kCallerPty, kPipes };
// Which device GATEWRIGHT_CONSOLE names.
enum class Named { kUnset, kNone, kCallerPty, kOtherPty, kNotATerminal };

struct Case {
  const char* name;
  Stdio stdio;
  bool stderr_on_stdio;  // standard error is the caller's device too
  Named named;
  bool local_switch;
  bool fossil_mode;
  bool attached;
  bool notice_on_stderr;
};

// Runs the choice in a child whose descriptors 0, 1 and 2 are set up for the
// case; the child reports through its exit status (bit 0 attached, bit 1 a
// notice went to a standard error that is the caller's pty).
int RunChoice(const Case& c, PtyPair& caller, PtyPair& other) {
  const pid_t pid = fork();
  if (pid != 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int in = caller.slave, out = caller.slave;
  int p[2];
  if (c.stdio == Stdio::kPipes) {
    if (pipe(p) != 0) _exit(99);
    in = p[0];
    out = p[1];
  }
  dup2(in, 0);
  dup2(out, 1);
  dup2(c.stderr_on_stdio ? out : open("/dev/null", O_WRONLY), 2);
  FakeEnvironment env;
  switch (c.named) {
    case Named::kUnset:
      break;
    case Named::kNone:
      env.vars["GATEWRIGHT_CONSOLE"] = "none";
      break;
    case Named::kCallerPty:
      env.vars["GATEWRIGHT_CONSOLE"] = caller.slave_path;
      break;
    case Named::kOtherPty:
      env.vars["GATEWRIGHT_CONSOLE"] = other.slave_path;
      break;
    case Named::kNotATerminal:
      env.vars["GATEWRIGHT_CONSOLE"] = "/dev/null";
      break;
  }
  FakeClock clock;
  ConsoleScreen screen;
  auto console = OpenConsole(screen, clock, env, c.local_switch, c.fossil_mode);
  if (console == nullptr) _exit(98);
  const bool attached = console->Attached();
  console->Detach();
  console->Notice("Returning you to DOS");
  _exit(attached ? 1 : 0);
}

TEST(ConsoleSelectTest, WhichTerminalIsTheConsole) {
  const Case cases[] = {
      {"direct mode: the terminal on stdio", Stdio::kCallerPty, false, Named::kUnset, false, false,
       true, false},
      {"local run: the terminal on stdio", Stdio::kCallerPty, false, Named::kUnset, true, false,
       true, false},
      {"direct mode, stdio no terminal", Stdio::kPipes, false, Named::kUnset, false, false, false,
       false},
      {"/FD: stdio is the caller", Stdio::kCallerPty, false, Named::kUnset, false, true, false,
       false},
      {"/FD with LOCAL: a local run, the terminal on stdio", Stdio::kCallerPty, false,
       Named::kUnset, true, true, true, false},
      {"/FD with LOCAL, stdio named: no caller to refuse", Stdio::kCallerPty, false,
       Named::kCallerPty, true, true, true, false},
      {"none", Stdio::kCallerPty, false, Named::kNone, false, false, false, false},
      {"/FD, a named terminal", Stdio::kCallerPty, false, Named::kOtherPty, false, true, true,
       false},
      {"/FD, the named terminal is the caller's", Stdio::kCallerPty, false, Named::kCallerPty,
       false, true, false, false},
      {"a named file that is no terminal", Stdio::kPipes, false, Named::kNotATerminal, false, false,
       false, false},
      {"/FD, stderr is the caller: notices kept off it", Stdio::kCallerPty, true, Named::kUnset,
       false, true, false, false},
      {"direct mode, stderr on the console terminal", Stdio::kCallerPty, true, Named::kUnset, false,
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair caller, other;
    ASSERT_TRUE(caller.ok() && other.ok());
    const int status = RunChoice(c, caller, other);
    ASSERT_GE(status, 0);
    ASSERT_LT(status, 2) << "child failed";
    EXPECT_EQ(status == 1, c.attached);
    const std::string on_caller = caller.ReadMaster(50);
    EXPECT_EQ(on_caller.find("Returning you to DOS") != std::string::npos, c.notice_on_stderr);
    if (!c.attached) {
      EXPECT_EQ(on_caller, "");  // a caller never sees a byte of the console
    }
  }
}

TEST(ConsoleSelectTest, NeverNull) {
  FakeEnvironment env;
  env.vars["GATEWRIGHT_CONSOLE"] = "none";
  FakeClock clock;
  ConsoleScreen screen;
  auto console = OpenConsole(screen, clock, env, false, true);
  ASSERT_NE(console, nullptr);
  EXPECT_FALSE(console->Attached());
  EXPECT_EQ(console->ReadKey(), "");
}

TEST(ConsoleSelectTest, TheKeysAreUtf8UnlessTheLocaleNamesAnotherSet) {
  struct KeysCase {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  };
  const KeysCase cases[] = {
      {"", "", "", true},                      // no locale: the console draws UTF-8
      {"", "", "C", true},                     // nor does C name a set
      {"", "", "de_DE.UTF-8", true},
      {"", "", "en_US.CP437", false},
      {"", "", "de_DE.ISO-8859-1", false},
      {"C.UTF-8", "", "en_US.CP437", true},  // LC_ALL comes first
      {"", "en_US.CP437", "C.UTF-8", false},   // then LC_CTYPE
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all) + "|" + c.lc_ctype + "|" + c.lang);
    FakeEnvironment env;
    if (*c.lc_all) env.vars["LC_ALL"] = c.lc_all;
    if (*c.lc_ctype) env.vars["LC_CTYPE"] = c.lc_ctype;
    if (*c.lang) env.vars["LANG"] = c.lang;
    EXPECT_EQ(ConsoleKeysUtf8(env), c.utf8);
  }
}

}  // namespace
}  // namespace gatewright
