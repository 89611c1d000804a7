// The scratch directory's clean-up must change nothing outside its tree: a
// test plants links to files elsewhere (/dev/null among them), and a clean-up
// that followed one would change that file's mode for every account.
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace gatewright {
namespace {

int ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(ScratchDirTest, CleanUpFollowsNoLinkAndLeavesWhatIsOutsideAsItWas) {
  ScratchDir outside;
  outside.Write("file", "kept", 0640);
  outside.Mkdir("folder", 0750);
  outside.Write("folder/inner", "kept too", 0604);

  auto inside = std::make_unique<ScratchDir>();
  const std::string tree = inside->path();
  // Links at the top and inside folders a test made unreadable and unwritable.
  inside->Mkdir("closed", 0755);
  inside->Mkdir("closed/deeper", 0755);
  inside->Mkdir("locked", 0755);
  struct Link {
    const char* name;
    std::string target;
  };
  const Link links[] = {
      {"to-file", outside / "file"},
      {"to-folder", outside / "folder"},
      {"closed/to-file", outside / "file"},
      {"closed/deeper/to-folder", outside / "folder"},
      {"locked/to-inner", outside / "folder/inner"},
  };
  for (const Link& l : links) ASSERT_EQ(symlink(l.target.c_str(), (*inside / l.name).c_str()), 0);
  chmod((*inside / "closed/deeper").c_str(), 0000);
  chmod((*inside / "closed").c_str(), 0000);
  chmod((*inside / "locked").c_str(), 0555);

  inside.reset();

  struct stat st {};
  EXPECT_NE(lstat(tree.c_str(), &st), 0) << "the scratch tree is still there";
  EXPECT_EQ(ModeOf(outside / "file"), 0640);
  EXPECT_EQ(ModeOf(outside / "folder"), 0750);
  EXPECT_EQ(ModeOf(outside / "folder/inner"), 0604);
  EXPECT_EQ(outside.Read("file"), "kept");
  EXPECT_EQ(outside.Read("folder/inner"), "kept too");
}

}  // namespace
}  // namespace gatewright
