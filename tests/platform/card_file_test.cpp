#include "platform/card_file.h"

#include <gtest/gtest.h>

namespace gatewright {
namespace {

TEST(CardFileRefusalTest, RegularFilesOfTheDoorsOwnAccountOrShutToOthers) {
  constexpr uid_t kDoor = 1000, kOther = 1001;
  struct Case {
    mode_t mode;
    uid_t owner;
    const char* refusal;  // "" when card data may go in
  };
  const Case cases[] = {
      {S_IFREG | 0600, kDoor, ""},
      {S_IFREG | 0666, kDoor, ""},  // narrowed by the door before it writes
      {S_IFREG | 0600, kOther, ""},
      {S_IFREG | 0666, kOther, "has mode 0666 and belongs to another account (uid 1001)"},
      {S_IFREG | 0640, kOther, "has mode 0640 and belongs to another account (uid 1001)"},
      {S_IFIFO | 0600, kDoor, "is a named pipe, not a regular file"},
      {S_IFDIR | 0700, kDoor, "is a directory, not a regular file"},
      {S_IFCHR | 0666, 0, "is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    struct stat st {};
    st.st_mode = c.mode;
    st.st_uid = c.owner;
    EXPECT_EQ(CardFileRefusal(st, kDoor), c.refusal) << std::oct << c.mode;
  }
}

}  // namespace
}  // namespace gatewright
