// Text drop files too short to carry a caller, and files too large to be one.
#include <gtest/gtest.h>

#include <string>

#include "dropfile/GETSYS.h"
#include "fakes/test_door.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

std::string LinesOf(int n) {
  std::string data;
  for (int i = 0; i < n; ++i) data += "1\r\n";
  return data;
}

/// The error number a reader ended with, 0 when it read the file.
int ReadWith(void (*reader)(Door&), const char* path, const std::string& data) {
  TestDoor t;
  t.files.Put(path, data);
  t.door.rec.DropFilePath = path;
  try {
    reader(t.door);
  } catch (const DosError& e) {
    EXPECT_NE(e.location, 0) << "the reader's location code";
    EXPECT_NE(e.detail.find(path), std::string::npos) << e.detail;
    return e.number;
  }
  return 0;
}

TEST(ShortDropFileTest, FewerLinesThanTheNameAndTimeLeftNeedAreRefused) {
  struct Case {
    void (*reader)(Door&);
    const char* path;
    int needed;  // the line of the caller's name or time left, whichever is later
  };
  const Case cases[] = {
      {ReadDoorSys, "DOOR.SYS", 19},        {ReadCallinfoBbs, "CALLINFO.BBS", 5},
      {ReadChainTxt, "CHAIN.TXT", 16},      {ReadDoor32Sys, "DOOR32.SYS", 9},
      {ReadDorinfoDef, "DORINFO1.DEF", 12}, {ReadSfdoorsDat, "SFDOORS.DAT", 7},
      {ReadTribbsSys, "TRIBBS.SYS", 7},     {ReadUserinfoDat, "USERINFO.DAT", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadWith(c.reader, c.path, ""), 62);
    EXPECT_EQ(ReadWith(c.reader, c.path, "\x1a"), 62);
    EXPECT_EQ(ReadWith(c.reader, c.path, LinesOf(1)), 62);
    EXPECT_EQ(ReadWith(c.reader, c.path, LinesOf(c.needed - 1)), 62);
    EXPECT_EQ(ReadWith(c.reader, c.path, LinesOf(c.needed)), 0);
  }
}

}  // namespace
}  // namespace gatewright
