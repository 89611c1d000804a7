#include "platform/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "fakes/fake_environment.h"
#include "scratch_dir.h"

namespace gatewright {
namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  DebugLog log;
};

TEST_F(DebugLogTest, OffUnlessSwitchedOn) {
  FakeEnvironment env;
  log.Open(env);
  EXPECT_FALSE(log.On());
  log.Write("nothing");  // does nothing, fails nothing

  env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "nodir/debug.log";
  log.Open(env);
  EXPECT_FALSE(log.On());
  log.Write("still nothing");
  EXPECT_FALSE(DebugLog::Off().On());
  DebugLog::Off().Write("nothing either");
}

TEST_F(DebugLogTest, OneEscapedStampedLinePerMessageInAPrivateFile) {
  FakeEnvironment env;
  env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "debug.log";
  mode_t old = umask(0);
  log.Open(env);
  umask(old);
  ASSERT_TRUE(log.On());
  log.Write("open C:\\PCB\\DOOR.SYS");
  log.Write("screen \x1b[2J\r\nnext\x7f\xb0");
  log.Close();

  EXPECT_EQ(dir.Mode("debug.log"), 0600);
  std::string text = dir.Read("debug.log");
  const std::string stamp = R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3} \[\d+\] )";
  std::regex expected(stamp + R"(open C:\\x5CPCB\\x5CDOOR\.SYS\n)" + stamp +
                      R"(screen \\x1B\[2J\\x0D\\x0Anext\\x7F\\xB0\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Each run (and each test's door) holds a log of its own: one process's
// logs never write into each other's files, and closing one leaves the
// other on.
TEST_F(DebugLogTest, TwoLogsInOneProcessWriteEachToItsOwnFile) {
  FakeEnvironment first_env, second_env;
  first_env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "first.log";
  second_env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "second.log";
  DebugLog second;
  log.Open(first_env);
  second.Open(second_env);
  ASSERT_TRUE(log.On() && second.On());
  EXPECT_NE(log.Fd(), second.Fd());
  log.Write("one");
  second.Write("two");
  log.Close();
  second.Write("three");
  second.Close();

  const std::regex stamp(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3} \[\d+\] )");
  EXPECT_EQ(std::regex_replace(dir.Read("first.log"), stamp, ""), "one\n");
  EXPECT_EQ(std::regex_replace(dir.Read("second.log"), stamp, ""), "two\nthree\n");
}

TEST_F(DebugLogTest, EscapeLeavesPlainTextAlone) {
  EXPECT_EQ(EscapeForLog("Error 53 in 30"), "Error 53 in 30");
  EXPECT_EQ(EscapeForLog(std::string("a\0b", 3)), "a\\x00b");
}

}  // namespace
}  // namespace gatewright
