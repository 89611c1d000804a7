// The example drop files, read and written back through the real file
// service in a scratch copy: the names found case-insensitively, PCBOARD.DAT's
// relative users-file path, and records written in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "dropfile/GETSYS.h"
#include "dropfile/PUTSYS.h"
#include "dropfile_test_util.h"
#include "fakes/test_door.h"
#include "platform/posix_file_service.h"

namespace gatewright {
namespace {

namespace fs = std::filesystem;

fs::path ExamplesDir() {
  if (const char* src = std::getenv("TALLIMAR_SOURCE_DIR")) return fs::path(src) / "examples";
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
}

class ExampleDropFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tallimar-dropfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
    fs::copy(ExamplesDir() / "dropfiles", scratch_ / "dropfiles", fs::copy_options::recursive);
    old_cwd_ = fs::current_path();
    fs::current_path(scratch_);  // the door runs in the directory that holds its files
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(scratch_);
  }

  /// A door on the fakes except for the files, which are the real ones.
  struct RealFilesDoor {
    TestDoor t;
    PosixFileService files{t.env};
    Door door{Platform{t.clock, files, t.env, t.screen, t.terminal, t.keyboard, t.comm, t.waiter,
                       t.shell, t.log}};
  };

  fs::path scratch_, old_cwd_;
};

TEST_F(ExampleDropFilesTest, EachFormatDescribesTheSameRemoteCallAndSurvivesItsWriteBack) {
  struct Case {
    const char* path;  // as the configuration file's first line, upper-cased
    std::function<void(Door&)> read;
  };
  const Case cases[] = {
      {"DROPFILES/PCBOARD/PCBOARD.SYS", ReadPcboardSys},
      {"DROPFILES/USERSSYS/USERS.SYS", ReadUsersSys},
      {"DROPFILES/DOORSYS/DOOR.SYS", ReadDoorSys},
      {"DROPFILES/CALLINFO/CALLINFO.BBS", ReadCallinfoBbs},
      {"DROPFILES/CHAIN/CHAIN.TXT", ReadChainTxt},
      {"DROPFILES/DORINFO/DORINFO1.DEF", ReadDorinfoDef},
      {"DROPFILES/SFDOORS/SFDOORS.DAT", ReadSfdoorsDat},
      {"DROPFILES/USERINFO/USERINFO.DAT",
       [](Door& d) {
         std::string path = d.rec.DropFilePath;
         d.rec.DropFilePath = path.substr(0, path.size() - 12) + "DOOR.SYS";
         ReadDoorSys(d);
         d.rec.DropFilePath = path;
         ReadUserinfoDat(d);
       }},
      {"DROPFILES/GTUSER/GTUSER.BBS",
       [](Door& d) {
         d.rec.ComPortText = "1";  // the configuration's lines 5 and 6
         d.rec.ComPort = 1;
         d.rec.NodeNumber = 1;
         ReadGtuserBbs(d);
       }},
      {"DROPFILES/TRIBBS/TRIBBS.SYS", ReadTribbsSys},
      {"DROPFILES/DOOR32/DOOR32.SYS", ReadDoor32Sys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RealFilesDoor a;
    a.t.clock.SetTime(9, 5, 0);
    a.door.rec.DropFilePath = c.path;
    c.read(a.door);
    const CallerRecord& r = a.door.rec;
    EXPECT_TRUE(r.UserName == "JOHN Q PUBLIC" || r.UserName == "JOHN PUBLIC") << r.UserName;
    EXPECT_EQ(r.BaudRate, "38400");
    EXPECT_EQ(r.TimeLeftAtEntry, 60);
    EXPECT_EQ(r.NodeNumber, 1);
    if (r.DropFileKind != DropKind::kDoor32Sys) {
      EXPECT_EQ(r.ComPort, 1);
    }

    a.door.rec.TimeLeft = 60;
    ASSERT_TRUE(WriteDropFile(a.door));
    RealFilesDoor b;
    b.t.clock.SetTime(9, 5, 0);
    b.door.rec.DropFilePath = c.path;
    c.read(b.door);
    CallerRecord before = r;
    before.TimeLeft = 0;
    before.BytesAllowed = b.door.rec.BytesAllowed;      // the PCBoard writers leave kilobytes there
    before.UsersSysBuffer = b.door.rec.UsersSysBuffer;  // the header's write stamp and day number
    EXPECT_EQ(RecordDiff(before, b.door.rec), "");
  }
}

}  // namespace
}  // namespace gatewright
