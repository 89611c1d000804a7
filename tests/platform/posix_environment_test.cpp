#include "platform/posix_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gatewright {
namespace {

TEST(PosixEnvironmentTest, TellsUnsetFromEmptyAndAnswersAPassingDosVersion) {
  PosixEnvironment env;
  setenv("TALLIMAR_TEST_VAR", "C:\\PCB", 1);
  EXPECT_EQ(env.Get("TALLIMAR_TEST_VAR"), "C:\\PCB");
  setenv("TALLIMAR_TEST_VAR", "", 1);
  EXPECT_EQ(env.Get("TALLIMAR_TEST_VAR"), "");
  unsetenv("TALLIMAR_TEST_VAR");
  EXPECT_EQ(env.Get("TALLIMAR_TEST_VAR"), std::nullopt);
  EXPECT_EQ(env.DosVersion(), std::make_pair(6, 22));
}

}  // namespace
}  // namespace gatewright
