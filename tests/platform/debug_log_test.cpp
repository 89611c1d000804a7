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
  void TearDown() override { CloseDebugLog(); }
  ScratchDir dir;
};

TEST_F(DebugLogTest, OffUnlessSwitchedOn) {
  FakeEnvironment env;
  OpenDebugLog(env);
  EXPECT_FALSE(DebugLogOn());
  DebugLog("nothing");  // does nothing, fails nothing

  env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "nodir/debug.log";
  OpenDebugLog(env);
  EXPECT_FALSE(DebugLogOn());
  DebugLog("still nothing");
}

TEST_F(DebugLogTest, OneEscapedStampedLinePerMessageInAPrivateFile) {
  FakeEnvironment env;
  env.vars["GATEWRIGHT_DEBUG_LOG"] = dir / "debug.log";
  mode_t old = umask(0);
  OpenDebugLog(env);
  umask(old);
  ASSERT_TRUE(DebugLogOn());
  DebugLog("open C:\\PCB\\DOOR.SYS");
  DebugLog("screen \x1b[2J\r\nnext\x7f\xb0");
  CloseDebugLog();

  EXPECT_EQ(dir.Mode("debug.log"), 0600);
  std::string text = dir.Read("debug.log");
  const std::string stamp = R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3} \[\d+\] )";
  std::regex expected(stamp + R"(open C:\\x5CPCB\\x5CDOOR\.SYS\n)" + stamp +
                      R"(screen \\x1B\[2J\\x0D\\x0Anext\\x7F\\xB0\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(DebugLogTest, EscapeLeavesPlainTextAlone) {
  EXPECT_EQ(EscapeForLog("Error 53 in 30"), "Error 53 in 30");
  EXPECT_EQ(EscapeForLog(std::string("a\0b", 3)), "a\\x00b");
}

}  // namespace
}  // namespace gatewright
