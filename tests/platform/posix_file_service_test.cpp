#include "platform/posix_file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "fakes/fake_clock.h"
#include "fakes/fake_environment.h"
#include "scratch_dir.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

/// The error number an operation throws, or 0 when it returns.
int ErrorOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const DosError& e) {
    return e.number;
  }
  return 0;
}

/// Names in a directory, "." and ".." left out.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

/// Sets the umask for one test and puts the old one back.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t m) : old_(umask(m)) {}
  ~UmaskScope() { umask(old_); }

 private:
  mode_t old_;
};

class PosixFileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    env.vars["GATEWRIGHT_DRIVE_C"] = dir.path();
  }
  /// `op` run in a child that may exceed `limit` bytes of file size only with EFBIG.
  int ErrorUnderFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
    return RunInChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl {
        limit, limit
      };
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 253;
      return ErrorOf(op);
    });
  }
  /// `op` run as an unprivileged user; skips the test where that cannot be done.
  int ErrorAsNobody(const std::function<void()>& op) {
    int rc = RunInChild([&] { return ErrorOf(op); }, /*unprivileged=*/true);
    if (rc == kCannotDropPrivileges) skipped_ = true;
    return rc;
  }

  ScratchDir dir;
  FakeEnvironment env;
  PosixFileService files{env};
  bool skipped_ = false;
};

TEST_F(PosixFileServiceTest, UpperCasePathFindsLowerCaseFileAndRewritesItUnderItsOwnName) {
  dir.Mkdir("node1");
  dir.Write("node1/door.sys", "old\r\n");
  dir.Write("node1/users", std::string(10, '.'));

  EXPECT_EQ(files.Resolve("C:\\NODE1\\DOOR.SYS"), dir / "node1/door.sys");
  EXPECT_EQ(files.ReadAll("C:\\NODE1\\DOOR.SYS"), "old\r\n");
  EXPECT_TRUE(files.Exists("C:\\NODE1\\DOOR.SYS"));

  files.ReplaceWhole("C:\\NODE1\\DOOR.SYS", "new\r\n", 0644, ModeRule::kKeepOld);
  files.AppendLocked("C:\\NODE1\\DOOR.SYS", "more\r\n", 0644, Narrowing::kKeep);
  files.WriteAt("C:\\NODE1\\USERS", 2, "ab", RangeLock::kHeld);

  EXPECT_EQ(Listing(dir / "node1"), (std::set<std::string>{"door.sys", "users"}));
  EXPECT_EQ(dir.Read("node1/door.sys"), "new\r\nmore\r\n");
  EXPECT_EQ(dir.Read("node1/users"), "..ab......");

  // A new file keeps the spelling it was given, in the directory that was found.
  EXPECT_EQ(files.ResolveForWrite("C:\\NODE1\\BBSTALLY.TLY"), dir / "node1/BBSTALLY.TLY");
  files.AppendLocked("C:\\Node1\\BBSTALLY.TLY", "line\r\n", 0600, Narrowing::kToCreateMode);
  EXPECT_EQ(dir.Read("node1/BBSTALLY.TLY"), "line\r\n");
}

TEST_F(PosixFileServiceTest, NamesDifferingOnlyInCaseCountAsNotFoundUnlessOneIsExact) {
  dir.Write("Data.txt", "one");
  dir.Write("DATA.txt", "two");
  EXPECT_EQ(files.ReadAll("C:\\Data.txt"), "one");
  EXPECT_EQ(files.ReadAll("C:\\DATA.txt"), "two");
  EXPECT_FALSE(files.Resolve("C:\\data.TXT"));
  EXPECT_FALSE(files.Exists("C:\\data.TXT"));
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("C:\\data.TXT"); }), 53);
}

TEST_F(PosixFileServiceTest, DriveLetterMapsToItsDirectoryOrIsDropped) {
  dir.Mkdir("pcb");
  dir.Write("pcb/pcboard.sys", "rec");
  EXPECT_EQ(files.ReadAll("C:\\PCB\\PCBOARD.SYS"), "rec");
  EXPECT_EQ(files.ReadAll("c:pcb\\pcboard.sys"), "rec");

  std::string unmapped = "D:" + dir.path() + "\\PCB\\PCBOARD.SYS";
  EXPECT_EQ(files.ReadAll(unmapped), "rec");
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("D:\\PCB\\PCBOARD.SYS"); }), 76);
}

TEST_F(PosixFileServiceTest, FailuresCarryTheErrorTableNumbers) {
  dir.Mkdir("sub");
  dir.Write("plain", "x");
  const std::string too_long = "C:\\" + std::string(300, 'N');
  struct Case {
    const char* name;
    std::function<void()> op;
    int number;
  };
  const Case cases[] = {
      {"read missing file", [&] { files.ReadAll("C:\\MISSING"); }, 53},
      {"size of missing file", [&] { files.Size("C:\\MISSING"); }, 53},
      {"write-at missing file", [&] { files.WriteAt("C:\\MISSING", 0, "x", RangeLock::kNone); },
       53},
      {"read in missing dir", [&] { files.ReadAll("C:\\NODIR\\X"); }, 76},
      {"append in missing dir",
       [&] { files.AppendLocked("C:\\NODIR\\X", "x", 0600, Narrowing::kToCreateMode); }, 76},
      {"replace in missing dir",
       [&] { files.ReplaceWhole("C:\\NODIR\\X", "x", 0644, ModeRule::kKeepOld); }, 76},
      {"file used as a dir", [&] { files.ReadAll("C:\\PLAIN\\X"); }, 76},
      {"read a directory", [&] { files.ReadAll("C:\\SUB"); }, 75},
      {"read-at a directory", [&] { files.ReadAt("C:\\SUB", 0, 4); }, 75},
      {"size of a directory", [&] { files.Size("C:\\SUB"); }, 75},
      {"append to a directory",
       [&] { files.AppendLocked("C:\\SUB", "x", 0600, Narrowing::kToCreateMode); }, 75},
      {"replace a directory", [&] { files.ReplaceWhole("C:\\SUB", "x", 0644, ModeRule::kKeepOld); },
       75},
      {"name too long", [&] { files.ReadAll(too_long); }, 64},
      {"empty name", [&] { files.ReadAll(""); }, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.op), c.number);
  }
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"sub", "plain"}));
}

TEST_F(PosixFileServiceTest, ErrnoMapping) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70}, {EROFS, 70},  {ENOSPC, 61},
      {EDQUOT, 61}, {EFBIG, 61},   {EBADF, 52},  {EIO, 57},   {EISDIR, 75}, {ENAMETOOLONG, 64},
  };
  for (auto [err, number] : cases) {
    SCOPED_TRACE(err);
    EXPECT_EQ(DosErrorNumber(err), number);
  }
}

TEST_F(PosixFileServiceTest, ExistsMeansARegularFileThatOpensForReading) {
  dir.Mkdir("sub");
  dir.Write("here", "");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // Node directories on Linux easily make paths longer than a DOS name buffer.
  std::string deep = "node-directory-with-a-long-name/and-another-level-below-it";
  dir.Mkdir("node-directory-with-a-long-name");
  dir.Mkdir(deep);
  dir.Write(deep + "/DOOR.SYS", "x");
  std::string long_path = dir / deep + "/DOOR.SYS";
  ASSERT_GT(long_path.size(), 79u);

  EXPECT_TRUE(files.Exists("C:\\HERE"));
  EXPECT_TRUE(files.Exists(long_path));
  EXPECT_FALSE(files.Exists("C:\\SUB"));
  EXPECT_FALSE(files.Exists("C:\\FIFO"));  // and does not hang waiting for a writer
  EXPECT_FALSE(files.Exists("C:\\NOTHERE"));
  EXPECT_FALSE(files.Exists("C:\\NODIR\\X"));
  EXPECT_FALSE(files.Exists(""));
}

TEST_F(PosixFileServiceTest, ReadAtGivesFewerBytesAtTheEnd) {
  dir.Write("rec", "0123456789");
  EXPECT_EQ(files.ReadAt("C:\\REC", 2, 3), "234");
  EXPECT_EQ(files.ReadAt("C:\\REC", 8, 5), "89");
  EXPECT_EQ(files.ReadAt("C:\\REC", 10, 5), "");
  EXPECT_EQ(files.ReadAt("C:\\REC", 99, 5), "");
  EXPECT_EQ(files.Size("C:\\REC"), 10u);
}

TEST_F(PosixFileServiceTest, AppendCreatesWithTheGivenModeAndNarrowsOnRequest) {
  UmaskScope no_umask(0);
  files.AppendLocked("C:\\BBSTALLY.TLY", "a\r\n", 0600, Narrowing::kToCreateMode);
  EXPECT_EQ(dir.Mode("BBSTALLY.TLY"), 0600);

  dir.Write("wide.tly", "old\r\n", 0644);
  files.AppendLocked("C:\\WIDE.TLY", "b\r\n", 0600, Narrowing::kToCreateMode);
  EXPECT_EQ(dir.Mode("wide.tly"), 0600);
  EXPECT_EQ(dir.Read("wide.tly"), "old\r\nb\r\n");

  dir.Write("gatewr.err", "", 0644);
  files.AppendLocked("C:\\GATEWR.ERR", "c\r\n", 0600, Narrowing::kKeep);
  EXPECT_EQ(dir.Mode("gatewr.err"), 0644);

  dir.Write("narrow.tly", "", 0604);
  files.AppendLocked("C:\\NARROW.TLY", "", 0640, Narrowing::kToCreateMode);
  EXPECT_EQ(dir.Mode("narrow.tly"), 0600);  // narrowing never widens
}

TEST_F(PosixFileServiceTest, AppendThatDoesNotFitLeavesTheFileAsItWas) {
  const std::string before = "\"first\",\"line\"\r\n";
  dir.Write("BBSTALLY.TLY", before, 0600);
  // The limit lets part of the line in, so the write is short before it fails.
  int number = ErrorUnderFileSizeLimit(before.size() + 5, [&] {
    files.AppendLocked("C:\\BBSTALLY.TLY", std::string(100, 'x'), 0600, Narrowing::kToCreateMode);
  });
  EXPECT_EQ(number, 61);
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), before);
}

TEST_F(PosixFileServiceTest, FirstWriteThatFailsLeavesNoFileBehind) {
  for (const char* name : {"BBSTALLY.TLY", "GATEWR.ERR"}) {
    SCOPED_TRACE(name);
    int number = ErrorUnderFileSizeLimit(10, [&] {
      files.AppendLocked(std::string("C:\\") + name, std::string(100, 'x'), 0600,
                         Narrowing::kToCreateMode);
    });
    EXPECT_EQ(number, 61);
  }
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{});
  // A first write that fits: the whole text under the name, the mode asked for.
  files.AppendLocked("C:\\BBSTALLY.TLY", "line\r\n", 0600, Narrowing::kToCreateMode);
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "line\r\n");
  EXPECT_EQ(dir.Mode("BBSTALLY.TLY"), 0600);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"BBSTALLY.TLY"});
}

TEST_F(PosixFileServiceTest, NewFileGoesInWholeAndNeverReplacesOne) {
  UmaskScope um(022);
  files.CreateNew("C:\\sealed\\a.age", "record", 0600, 0700);
  EXPECT_EQ(dir.Read("sealed/a.age"), "record");
  EXPECT_EQ(dir.Mode("sealed/a.age"), 0600);
  EXPECT_EQ(dir.Mode("sealed"), 0700);
  EXPECT_EQ(ErrorOf([&] { files.CreateNew("C:\\sealed\\a.age", "other", 0600, 0700); }), 58);
  EXPECT_EQ(dir.Read("sealed/a.age"), "record");
  // A full disk: nothing of the new file, not even its temporary, is left.
  EXPECT_EQ(ErrorUnderFileSizeLimit(
                3, [&] { files.CreateNew("C:\\sealed\\b.age", "a longer record", 0600, 0700); }),
            61);
  EXPECT_EQ(Listing(dir / "sealed"), std::set<std::string>{"a.age"});
  dir.Write("plain", "x");
  EXPECT_EQ(ErrorOf([&] { files.CreateNew("C:\\plain\\c.age", "x", 0600, 0700); }), 76);
}

TEST_F(PosixFileServiceTest, GuardedReadRefusesWhatOthersCouldChange) {
  dir.Write("keys", "age1...\n", 0600);
  EXPECT_EQ(files.ReadGuarded("C:\\keys", Spelling::kAnyCase), "age1...\n");
  for (mode_t mode : {0620, 0602, 0666}) {
    SCOPED_TRACE(mode);
    chmod((dir / "keys").c_str(), mode);
    EXPECT_EQ(ErrorOf([&] { files.ReadGuarded("C:\\keys", Spelling::kAnyCase); }), 70);
  }
  if (geteuid() == 0) {
    chmod((dir / "keys").c_str(), 0600);
    ASSERT_EQ(chown((dir / "keys").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ErrorOf([&] { files.ReadGuarded("C:\\keys", Spelling::kAnyCase); }), 70);
  }
}

// Only "no such file" means there is none; every other failure is one, and
// names the operation and the file for the error log.
TEST_F(PosixFileServiceTest, GuardedReadTakesOnlyNoSuchFileForAbsent) {
  EXPECT_EQ(files.ReadGuarded("C:\\missing", Spelling::kAnyCase), std::nullopt);
  dir.Mkdir("folder", 0700);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir / "dangling").c_str()), 0);
  dir.Mkdir("closed", 0700);
  dir.Write("closed/keys", "age1...\n", 0600);
  ASSERT_EQ(symlink("closed/keys", (dir / "hidden").c_str()), 0);
  struct Case {
    const char* name;
    int number;
    bool unprivileged;  // the folder is closed to the unprivileged user only
  };
  const Case cases[] = {
      {"loop", 76, false},
      {"dangling", 53, false},
      {"folder", 75, false},
      {"hidden", 70, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("C:\\") + c.name;
    if (c.unprivileged) {
      int rc = RunInChild([&] { return ErrorOf([&] { files.ReadGuarded(path, Spelling::kAnyCase); }); }, true);
      if (rc != kCannotDropPrivileges) {
        EXPECT_EQ(rc, c.number);
      }
      continue;
    }
    try {
      files.ReadGuarded(path, Spelling::kAnyCase);
      ADD_FAILURE() << "read";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_NE(e.failed.find(dir / c.name), std::string::npos) << e.failed;
    }
  }
}

// Every refusal of the door's own names the operation and the file, which
// the error log's line field shows in place of a line number.
TEST_F(PosixFileServiceTest, RefusalsNameTheOperationAndTheFile) {
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  dir.Mkdir("folder");
  dir.Write("plain", "x");
  dir.Write("ledger", "x", 0600);
  struct Case {
    const char* name;
    std::function<void()> op;
    const char* failed;
  };
  const Case cases[] = {
      {"append to a pipe",
       [&] { files.AppendLocked("C:\\pipe", "x", 0600, Narrowing::kToCreateMode); }, "open"},
      {"replace a folder", [&] { files.ReplaceWhole("C:\\folder", "x", 0600, ModeRule::kForce); },
       "replace"},
      {"sealed folder is a file", [&] { files.CreateNew("C:\\plain\\a.age", "x", 0600, 0700); },
       "create"},
      {"name taken", [&] { files.CreateNew("C:\\ledger", "x", 0600, 0700); }, "create"},
      {"record past the end", [&] { files.WriteAt("C:\\ledger", 5, "y", RangeLock::kNone); },
       "write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.op();
      ADD_FAILURE() << "no refusal";
    } catch (const DosError& e) {
      EXPECT_TRUE(e.failed.starts_with(std::string(c.failed) + " ")) << e.failed;
      EXPECT_NE(e.failed.find(dir.path()), std::string::npos) << e.failed;
    }
  }
}

TEST_F(PosixFileServiceTest, ACardFileThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir / "BBSTALLY.TLY").c_str(), 0600), 0);
  dir.Mkdir("lastcall.tly");
  ASSERT_EQ(symlink("/dev/null", (dir / "GATEWR.ERR").c_str()), 0);
  struct Case {
    const char* name;
    std::function<void()> op;
  };
  const Case cases[] = {
      // Without a reader, a blocking open of the pipe would never return.
      {"pipe ledger",
       [&] { files.AppendLocked("C:\\BBSTALLY.TLY", "x", 0600, Narrowing::kToCreateMode); }},
      {"directory notification",
       [&] { files.ReplaceWhole("C:\\lastcall.tly", "x", 0600, ModeRule::kForce); }},
      {"device log", [&] { files.AppendLocked("C:\\GATEWR.ERR", "x", 0644, Narrowing::kKeep); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.op), 75);
  }
  // A link to nothing is reported as such, not followed into a new file.
  ASSERT_EQ(symlink("gone/BBSTALLY.TLY", (dir / "ledger").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { files.AppendLocked("C:\\ledger", "x", 0600, Narrowing::kToCreateMode); }),
            53);
}

TEST_F(PosixFileServiceTest, AnotherAccountsLedgerOthersCanReadGetsNoCardData) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another account than the one that writes";
  dir.Write("BBSTALLY.TLY", "old\r\n", 0666);
  EXPECT_EQ(ErrorAsNobody([&] {
              files.AppendLocked("C:\\BBSTALLY.TLY", "card", 0600, Narrowing::kToCreateMode);
            }),
            70);
  if (skipped_) GTEST_SKIP() << "cannot switch to an unprivileged user here";
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "old\r\n");
  EXPECT_EQ(dir.Mode("BBSTALLY.TLY"), 0666);
  // The error log holds no card data: another account's shared log still takes a line.
  dir.Write("GATEWR.ERR", "", 0666);
  EXPECT_EQ(
      ErrorAsNobody([&] { files.AppendLocked("C:\\GATEWR.ERR", "e\r\n", 0644, Narrowing::kKeep); }),
      0);
  EXPECT_EQ(dir.Read("GATEWR.ERR"), "e\r\n");
}

TEST_F(PosixFileServiceTest, ALinkedFileIsReplacedAtItsTargetAndTheLinkStays) {
  dir.Mkdir("bbs");
  dir.Write("bbs/DOOR.SYS", "old", 0640);
  ASSERT_EQ(symlink("bbs/DOOR.SYS", (dir / "door.sys").c_str()), 0);
  files.ReplaceWhole("C:\\door.sys", "new", 0600, ModeRule::kKeepOld);
  struct stat st {};
  ASSERT_EQ(lstat((dir / "door.sys").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("bbs/DOOR.SYS"), "new");
  EXPECT_EQ(dir.Mode("bbs/DOOR.SYS"), 0640);
  EXPECT_EQ(Listing(dir / "bbs"), std::set<std::string>{"DOOR.SYS"});
}

TEST_F(PosixFileServiceTest, TextFilesAboveTheBoundAreRefusedUnread) {
  dir.Write("small", "x");
  dir.Write("huge", "");
  ASSERT_EQ(truncate((dir / "huge").c_str(), 100 * 1024 * 1024), 0);  // sparse
  dir.Write("bound", "");
  ASSERT_EQ(truncate((dir / "bound").c_str(), kMaxTextFileBytes), 0);
  EXPECT_EQ(ErrorOf([&] { files.ReadAll("C:\\huge"); }), 14);
  EXPECT_EQ(files.ReadAll("C:\\bound").size(), kMaxTextFileBytes);
  EXPECT_EQ(files.ReadAll("C:\\small"), "x");
}

TEST_F(PosixFileServiceTest, ReplaceKeepsTheOldModeAndLeavesNoTemporary) {
  dir.Write("door.sys", "old", 0640);
  files.ReplaceWhole("C:\\DOOR.SYS", "new", 0600, ModeRule::kKeepOld);
  EXPECT_EQ(dir.Read("door.sys"), "new");
  EXPECT_EQ(dir.Mode("door.sys"), 0640);

  dir.Write("lastcall.tly", "old", 0644);
  files.ReplaceWhole("C:\\LASTCALL.TLY", "card", 0600, ModeRule::kForce);
  EXPECT_EQ(dir.Mode("lastcall.tly"), 0600);

  {
    UmaskScope umask022(022);
    files.ReplaceWhole("C:\\fresh.txt", "x", 0666, ModeRule::kKeepOld);
    EXPECT_EQ(dir.Mode("fresh.txt"), 0644);
  }
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"door.sys", "lastcall.tly", "fresh.txt"}));
}

TEST_F(PosixFileServiceTest, FailedReplaceKeepsTheOldFileAndRemovesTheTemporary) {
  dir.Write("lastcall.tly", "old", 0600);
  int number = ErrorUnderFileSizeLimit(10, [&] {
    files.ReplaceWhole("C:\\LASTCALL.TLY", std::string(100, 'n'), 0600, ModeRule::kForce);
  });
  EXPECT_EQ(number, 61);
  EXPECT_EQ(dir.Read("lastcall.tly"), "old");
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"lastcall.tly"}));
}

TEST_F(PosixFileServiceTest, WriteAtNeverExtendsTheFile) {
  dir.Write("users", "0123456789");
  files.WriteAt("C:\\USERS", 6, "abcd", RangeLock::kNone);  // up to the last byte: fine
  EXPECT_EQ(dir.Read("users"), "012345abcd");
  EXPECT_EQ(ErrorOf([&] { files.WriteAt("C:\\USERS", 7, "WXYZ", RangeLock::kHeld); }), 63);
  EXPECT_EQ(ErrorOf([&] { files.WriteAt("C:\\USERS", 20, "W", RangeLock::kNone); }), 63);
  EXPECT_EQ(dir.Read("users"), "012345abcd");
}

TEST_F(PosixFileServiceTest, PermissionFailuresAs70ForAnUnprivilegedUser) {
  // Modes that shut out the owner as well, so the cases hold for any user.
  dir.Write("secret", "s", 0000);
  dir.Write("readonly", "r", 0444);
  dir.Mkdir("locked");
  dir.Write("locked/door.sys", "d", 0666);
  chmod((dir / "locked").c_str(), 0555);
  dir.Mkdir("closed");
  dir.Write("closed/x", "x", 0644);
  chmod((dir / "closed").c_str(), 0000);
  struct Case {
    const char* name;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"read unreadable", [&] { files.ReadAll("C:\\SECRET"); }},
      {"append to read-only",
       [&] { files.AppendLocked("C:\\READONLY", "x", 0600, Narrowing::kKeep); }},
      {"write-at read-only", [&] { files.WriteAt("C:\\READONLY", 0, "x", RangeLock::kHeld); }},
      {"replace in read-only dir",
       [&] { files.ReplaceWhole("C:\\LOCKED\\DOOR.SYS", "x", 0644, ModeRule::kKeepOld); }},
      {"read through closed dir", [&] { files.ReadAll("C:\\CLOSED\\X"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorAsNobody(c.op), 70);
    if (skipped_) GTEST_SKIP() << "cannot switch to an unprivileged user here";
  }
  EXPECT_EQ(RunInChild([&] { return files.Exists("C:\\SECRET") ? 1 : 0; }, true), 0);
  EXPECT_EQ(dir.Read("readonly"), "r");
  chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(dir.Read("locked/door.sys"), "d");
  EXPECT_EQ(Listing(dir / "locked"), (std::set<std::string>{"door.sys"}));
}

/// Holds an exclusive lock of its own open file description on a range: it
/// stands for another node, as two descriptions' locks conflict even inside
/// one process.
class HeldLock {
 public:
  HeldLock(const std::string& path, off_t start, off_t len)
      : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~HeldLock() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

/// The error thrown, with its text.
DosError FailureOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const DosError& e) {
    return e;
  }
  return DosError{0, 0, ""};
}

TEST_F(PosixFileServiceTest, AppendWaitsForAnotherNodesLockAndGivesUpAfterTenSeconds) {
  FakeClock clock;
  struct Case {
    const char* name;
    int release_at_pause;  // the other node lets go at this pause; -1 never
    bool signal_at_first_pause;
    int error;
  };
  const Case cases[] = {
      {"let go while waiting", 3, false, 0},
      {"held for good", -1, false, 70},
      {"the call ends meanwhile", -1, true, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("BBSTALLY.TLY", "A\r\n", 0600);
    HeldLock other(dir / "BBSTALLY.TLY", 0, 0);
    ASSERT_TRUE(other.held());
    int pauses = 0;
    const int64_t start = clock.MonotonicMs();
    // The wait blocks in the kernel between its looks at the call (each a
    // pause of no time); a second of the fake clock passes at each look.
    files.SetLockWait(clock, [&](int64_t ms, int64_t) {
      EXPECT_EQ(ms, 0);
      EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "A\r\n") << "written under another's lock";
      if (++pauses == c.release_at_pause) other.Release();
      clock.Advance(1000);
      return !c.signal_at_first_pause;
    });
    const DosError e = FailureOf(
        [&] { files.AppendLocked("C:\\BBSTALLY.TLY", "B\r\n", 0600, Narrowing::kToCreateMode); });
    EXPECT_EQ(e.number, c.error);
    if (c.error == 0) {
      EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "A\r\nB\r\n");
      EXPECT_EQ(pauses, 3);
    } else {
      EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "A\r\n");
      EXPECT_NE(e.detail.find(dir / "BBSTALLY.TLY"), std::string::npos) << e.detail;
      EXPECT_NE(e.detail.find("locked"), std::string::npos) << e.detail;
      EXPECT_EQ(e.failed, "lock " + (dir / "BBSTALLY.TLY")) << "the error log's line field";
      EXPECT_EQ(clock.MonotonicMs() - start, c.signal_at_first_pause ? 1000 : kLockPatienceMs);
    }
  }
}

volatile sig_atomic_t g_alarms = 0;
extern "C" void CountAlarm(int) {
  g_alarms = g_alarms + 1;
}

// The framework is built into other programs: a lock wait leaves their
// SIGALRM (and their timers) alone, and no thread of its own behind.
TEST_F(PosixFileServiceTest, ALockWaitLeavesTheProgramsAlarmAloneAndNoThreadBehind) {
  struct sigaction own {};
  struct sigaction before {};
  own.sa_handler = CountAlarm;
  sigemptyset(&own.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &own, &before), 0);
  auto threads = [] { return Listing("/proc/self/task").size(); };
  struct Case {
    const char* name;
    bool let_go;  // at the third look the holder lets go, or the call ends
    int error;
  };
  const Case cases[] = {{"let go while waiting", true, 0}, {"the call ends", false, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("BBSTALLY.TLY", "A\r\n", 0600);
    HeldLock other(dir / "BBSTALLY.TLY", 0, 0);
    ASSERT_TRUE(other.held());
    FakeClock clock;
    const size_t threads_before = threads();
    g_alarms = 0;
    int looks = 0;
    files.SetLockWait(clock, [&](int64_t, int64_t) {
      struct sigaction now {};
      sigaction(SIGALRM, nullptr, &now);
      EXPECT_EQ(now.sa_handler, &CountAlarm) << "look " << looks;
      EXPECT_EQ(now.sa_flags & SA_SIGINFO, 0);
      if (++looks == 2) kill(getpid(), SIGALRM);
      if (looks < 3) return true;
      if (c.let_go) other.Release();
      return c.let_go;
    });
    EXPECT_EQ(ErrorOf([&] {
                files.AppendLocked("C:\\BBSTALLY.TLY", "B\r\n", 0600, Narrowing::kToCreateMode);
              }),
              c.error);
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(g_alarms, 1) << "the SIGALRM sent during the wait";
    EXPECT_EQ(threads(), threads_before);
  }
  sigaction(SIGALRM, &before, nullptr);
}

TEST_F(PosixFileServiceTest, WriteAtLocksOnlyTheRecordItWrites) {
  FakeClock clock;
  dir.Write("users", std::string(40, '.'));
  HeldLock other(dir / "users", 20, 10);
  ASSERT_TRUE(other.held());
  int pauses = 0;
  files.SetLockWait(clock, [&](int64_t ms, int64_t) {
    if (++pauses == 2) other.Release();
    clock.Advance(ms);
    return true;
  });
  // Another record is free to be written meanwhile.
  EXPECT_EQ(ErrorOf([&] { files.WriteAt("C:\\USERS", 0, "aa", RangeLock::kHeld); }), 0);
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(ErrorOf([&] { files.WriteAt("C:\\USERS", 25, "bb", RangeLock::kHeld); }), 0);
  EXPECT_EQ(pauses, 2);
  EXPECT_EQ(dir.Read("users"), "aa" + std::string(23, '.') + "bb" + std::string(13, '.'));
}

TEST_F(PosixFileServiceTest, WithoutALockWaitAHeldLockIsRefusedAtOnce) {
  dir.Write("GATEWR.ERR", "old\r\n");
  HeldLock other(dir / "GATEWR.ERR", 0, 0);
  ASSERT_TRUE(other.held());
  EXPECT_EQ(ErrorOf([&] { files.AppendLocked("C:\\GATEWR.ERR", "e\r\n", 0644, Narrowing::kKeep); }),
            70);
  EXPECT_EQ(dir.Read("GATEWR.ERR"), "old\r\n");
}

TEST_F(PosixFileServiceTest, DescriptorsAreClosedAndNotInheritable) {
  dir.Write("f", "x");
  auto open_fds = [] { return Listing("/proc/self/fd").size(); };
  size_t before = open_fds();
  files.ReadAll("C:\\F");
  files.AppendLocked("C:\\F", "y", 0644, Narrowing::kKeep);
  files.ReplaceWhole("C:\\F", "z", 0644, ModeRule::kKeepOld);
  files.WriteAt("C:\\F", 0, "w", RangeLock::kHeld);
  ErrorOf([&] { files.WriteAt("C:\\F", 5, "w", RangeLock::kHeld); });
  EXPECT_EQ(open_fds(), before);
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

// The folder of sealed records, judged as the recipients file is: at start,
// before any order, and by the check (looking only).
TEST_F(PosixFileServiceTest, ACardFolderIsMadeNarrowedOrRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& p)> make;
    int number;              // 0: accepted
    unsigned mode_after;     // accepted: the folder's mode afterwards
    unsigned narrowed_from;  // the report
    bool root_only;
  };
  const auto folder = [](mode_t m) {
    return [m](const std::string& p) {
      mkdir(p.c_str(), 0700);
      chmod(p.c_str(), m);
    };
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, 0, 0700, 0, false},
      {"private", folder(0700), 0, 0700, 0, false},
      {"open to all", folder(0777), 0, 0700, 0777, false},
      {"a file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }, 76,
       0, 0, false},
      {"a link into a sticky folder every account may write",
       [&](const std::string& p) {
         dir.Mkdir("tmp", 01777);
         dir.Mkdir("tmp/sealed", 0700);
         ASSERT_EQ(symlink((dir / "tmp/sealed").c_str(), p.c_str()), 0);
       },
       70, 0, 0, false},
      {"a link into a private folder",
       [&](const std::string& p) {
         dir.Mkdir("mine", 0700);
         dir.Mkdir("mine/sealed", 0700);
         ASSERT_EQ(symlink((dir / "mine/sealed").c_str(), p.c_str()), 0);
       },
       0, 0700, 0, false},
      {"another account's",
       [&](const std::string& p) {
         folder(0700)(p);
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       70, 0, 0, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && geteuid() != 0) continue;
    const std::string name = "sealed" + std::to_string(++n);
    c.make(dir / name);
    struct stat there {};
    const bool was = lstat((dir / name).c_str(), &there) == 0;
    const int before = dir.Mode(name);
    // Looking only changes nothing.
    try {
      FolderReport look = files.PrepareFolder("C:\\" + name, 0700, FolderVisit::kLookOnly);
      EXPECT_EQ(c.number, 0);
      EXPECT_EQ(look.made, !was);
      EXPECT_EQ(look.narrowedFrom, c.narrowed_from);
      EXPECT_EQ(dir.Mode(name), before);
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number);
    }
    try {
      files.PrepareFolder("C:\\" + name, 0700, FolderVisit::kChange);
      EXPECT_EQ(c.number, 0);
      EXPECT_EQ(dir.Mode(name), static_cast<int>(c.mode_after));
    } catch (const DosError& e) {
      EXPECT_EQ(e.number, c.number) << e.detail;
      EXPECT_NE(e.failed.find(dir / name), std::string::npos) << e.failed;
    }
  }
  // A folder of its own that the account cannot write in: refused at start,
  // not at the end of the dialogue.
  dir.Mkdir("closed", 0500);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir / "closed").c_str(), 65534, 65534), 0);
  }
  int rc = RunInChild(
      [&] {
        return ErrorOf([&] { files.PrepareFolder("C:\\closed", 0700, FolderVisit::kChange); });
      },
      true);
  if (rc != kCannotDropPrivileges) {
    EXPECT_EQ(rc, 70);
  }
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

TEST(LeftoverMeantName, OnlyTheTemporaryNamesOfWholeFileWrites) {
  struct Case {
    const char* name;
    std::optional<std::string> meant;
  };
  const Case cases[] = {
      {".BBSTALLY.TLY.Ab12Cd", "BBSTALLY.TLY"},
      {".20261222-140509-node1-abc123.age.zZ9aA0", "20261222-140509-node1-abc123.age"},
      {"BBSTALLY.TLY.Ab12Cd", std::nullopt},
      {".BBSTALLY.TLY.Ab12C", std::nullopt},
      {".BBSTALLY.TLY-Ab12Cd", std::nullopt},
      {".x.Ab-2Cd", std::nullopt},
      {".Ab12Cd", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LeftoverMeantName(c.name), c.meant);
  }
}

// A leftover is shown once its writer is gone; one a door is still writing
// (it holds its lock) is passed over, and looking only changes nothing.
TEST_F(PosixFileServiceTest, LeftoversOfKilledWritersOnly) {
  dir.Mkdir("sealed", 0700);
  dir.Write("sealed/.a.age.Ab12Cd", "sealed a", 0600);
  dir.Write("sealed/.b.age.Ab12Cd", "sealed b", 0600);
  dir.Write("sealed/.c.age.Ab12Cd", "sealed c", 0600);
  dir.Write("sealed/c.age", "sealed c", 0600);
  ASSERT_EQ(unlink((dir / "sealed/c.age").c_str()), 0);
  // Killed between linking c in and removing its temporary name.
  ASSERT_EQ(link((dir / "sealed/.c.age.Ab12Cd").c_str(), (dir / "sealed/c.age").c_str()), 0);
  dir.Write("sealed/.notes.txt.Ab12Cd", "not mine", 0600);
  // A door still at work on b.
  int writer = open((dir / "sealed/.b.age.Ab12Cd").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &fl), 0);

  const auto is_record = [](std::string_view meant) { return meant.ends_with(".age"); };
  std::vector<std::string> seen;
  const auto link_in = [&](const Leftover& l) {
    seen.push_back(l.meant.substr(l.meant.rfind('/') + 1) + " " + l.bytes);
    return LeftoverFate::kLinkInPlace;
  };
  files.SweepLeftovers("C:\\sealed", is_record, link_in, FolderVisit::kLookOnly);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.age sealed a", "b.age sealed b", "c.age sealed c"}))
      << "looking only, every one is named";
  EXPECT_EQ(Listing(dir / "sealed"),
            (std::set<std::string>{".a.age.Ab12Cd", ".b.age.Ab12Cd", ".c.age.Ab12Cd",
                                   ".notes.txt.Ab12Cd", "c.age"}));
  seen.clear();
  files.SweepLeftovers("C:\\sealed", is_record, link_in, FolderVisit::kChange);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a.age sealed a", "c.age sealed c"}));
  // The folder read whole once, its folder of temporaries is made for the next starts.
  EXPECT_EQ(Listing(dir / "sealed"), (std::set<std::string>{".b.age.Ab12Cd", ".notes.txt.Ab12Cd",
                                                           ".temporaries", "a.age", "c.age"}));
  EXPECT_EQ(dir.Mode("sealed/.temporaries"), 0700);
  EXPECT_EQ(dir.Read("sealed/a.age"), "sealed a");
  close(writer);
  // Nothing to sweep where there is no folder.
  files.SweepLeftovers("C:\\nowhere", is_record, link_in, FolderVisit::kChange);
}

// Once a folder has its folder of temporaries, a start reads only that: a
// leftover beside the files is named by a look (a sysop's check) but not
// read at start; one there is settled; one larger than a text file is shown
// by its size, and one whose name is in place already says so.
TEST_F(PosixFileServiceTest, LeftoversAreLookedForInTheFolderOfTemporaries) {
  dir.Mkdir("sealed", 0700);
  dir.Mkdir("sealed/.temporaries", 0700);
  dir.Write("sealed/.old.age.Ab12Cd", "sealed old", 0600);
  dir.Write("sealed/.temporaries/.new.age.Ab12Cd", "sealed new", 0600);
  dir.Write("sealed/.temporaries/.big.age.Ab12Cd", std::string(kMaxTextFileBytes + 1, 'x'), 0600);
  dir.Write("sealed/.temporaries/.in.age.Ab12Cd", "sealed in", 0600);
  ASSERT_EQ(link((dir / "sealed/.temporaries/.in.age.Ab12Cd").c_str(),
                 (dir / "sealed/in.age").c_str()),
            0);
  const auto is_record = [](std::string_view meant) { return meant.ends_with(".age"); };
  std::vector<std::string> seen;
  const auto remove = [&](const Leftover& l) {
    seen.push_back(l.meant.substr(l.meant.rfind('/') + 1) + " " + std::to_string(l.size) + " " +
                   std::to_string(l.bytes.size()) + (l.linked ? " linked" : ""));
    return LeftoverFate::kRemove;
  };
  files.SweepLeftovers("C:\\sealed", is_record, remove, FolderVisit::kLookOnly);
  const std::string big = std::to_string(kMaxTextFileBytes + 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"big.age " + big + " 0", "in.age 9 9 linked",
                                            "new.age 10 10", "old.age 10 10"}));
  seen.clear();
  files.SweepLeftovers("C:\\sealed", is_record, remove, FolderVisit::kChange);
  EXPECT_EQ(seen, (std::vector<std::string>{"big.age " + big + " 0", "in.age 9 9 linked",
                                            "new.age 10 10"}));
  EXPECT_EQ(Listing(dir / "sealed"),
            (std::set<std::string>{".old.age.Ab12Cd", ".temporaries", "in.age"}));
  EXPECT_EQ(Listing(dir / "sealed/.temporaries"), std::set<std::string>{});
}

// A file put in place with its mark keeps the temporary name, locked, until
// the mark is dropped; the temporaries of a folder that has a folder of them
// are written there.
TEST_F(PosixFileServiceTest, AMarkedFileKeepsItsTemporaryNameUntilDropped) {
  dir.Mkdir("sealed", 0700);
  dir.Mkdir("sealed/.temporaries", 0700);
  const std::string mark = files.CreateNewMarked("C:\\sealed\\m.age", "sealed m", 0600, 0700);
  EXPECT_EQ(dir.Read("sealed/m.age"), "sealed m");
  ASSERT_NE(mark.find("/sealed/.temporaries/.m.age."), std::string::npos) << mark;
  std::vector<std::string> seen;
  const auto any = [](std::string_view) { return true; };
  const auto note = [&](const Leftover& l) {
    seen.push_back(l.bytes + (l.linked ? " linked" : ""));
    return LeftoverFate::kRemove;
  };
  PosixFileService other(env);
  other.SweepLeftovers("C:\\sealed", any, note, FolderVisit::kChange);
  EXPECT_TRUE(seen.empty()) << "its writer is at work";
  other.SweepLeftovers("C:\\sealed", any, note, FolderVisit::kLookOnly);
  EXPECT_EQ(seen, std::vector<std::string>{"sealed m linked"});
  files.DropTemporary(mark);
  EXPECT_EQ(Listing(dir / "sealed/.temporaries"), std::set<std::string>{});
  EXPECT_EQ(dir.Read("sealed/m.age"), "sealed m");
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

// A rewrite replaces the file whole under the ledger's lock; a node that
// waited for that lock appends to the new file, not to the old one.
TEST_F(PosixFileServiceTest, AnAppendThatWaitedForARewriteLandsInTheNewFile) {
  dir.Write("BBSTALLY.TLY", "old\r\n", 0640);
  int go[2], waiting[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(waiting), 0);
  // The other node is started first, so it holds no copy of the rewrite's
  // descriptor (and so of its lock).
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(99);
    PosixFileService other(env);
    FakeClock clock;
    other.SetLockWait(clock, [&](int64_t, int64_t) {
      // Tells the rewrite that this node now waits, then lets real time pass.
      (void)!write(waiting[1], "w", 1);
      poll(nullptr, 0, 5);
      return true;
    });
    _exit(ErrorOf([&] {
      other.AppendLocked("C:\\BBSTALLY.TLY", "line\r\n", 0600, Narrowing::kToCreateMode);
    }));
  }
  files.RewriteLocked("C:\\BBSTALLY.TLY", [&](const std::string& old) {
    EXPECT_EQ(old, "old\r\n");
    EXPECT_EQ(write(go[1], "g", 1), 1);
    char c;
    EXPECT_EQ(read(waiting[0], &c, 1), 1);
    return std::string("new\r\n");
  });
  close(go[0]);
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(waiting[0]);
  close(waiting[1]);
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "new\r\nline\r\n");
  EXPECT_EQ(dir.Mode("BBSTALLY.TLY"), 0600) << "narrowed by the append, as any ledger";
  // The same text again changes nothing; a text the rewrite refuses neither.
  files.RewriteLocked("C:\\BBSTALLY.TLY", [](const std::string& old) { return old; });
  EXPECT_THROW(files.RewriteLocked("C:\\BBSTALLY.TLY",
                                   [](const std::string&) -> std::string { throw DosError{5, 0, {}}; }),
               DosError);
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "new\r\nline\r\n");
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"BBSTALLY.TLY"});
}

}  // namespace
}  // namespace gatewright

namespace gatewright {
namespace {

TEST_F(PosixFileServiceTest, ARewriteInPiecesIsRenamedInOnlyWhenItChangedSomething) {
  dir.Write("BBSTALLY.TLY", "one\r\ntwo\r\n", 0640);
  files.RewriteLockedInPieces("C:\\BBSTALLY.TLY", [](Rewrite& rw) {
    EXPECT_EQ(rw.size, 10u);
    EXPECT_EQ(rw.read(5, 100), "two\r\n");
    rw.write("new");
    return false;
  });
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "one\r\ntwo\r\n");
  files.RewriteLockedInPieces("C:\\BBSTALLY.TLY", [](Rewrite& rw) {
    rw.write(rw.read(0, 5));
    rw.write("2\r\n");
    return true;
  });
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "one\r\n2\r\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "BBSTALLY.TLY").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_THROW(files.RewriteLockedInPieces("C:\\BBSTALLY.TLY",
                                           [](Rewrite& rw) -> bool {
                                             rw.write("half");
                                             throw DosError{61, 0, "full"};
                                           }),
               DosError);
  EXPECT_EQ(dir.Read("BBSTALLY.TLY"), "one\r\n2\r\n");
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"BBSTALLY.TLY"}));
}

// A temporary appears whole and locked; a sweep passes over it until it is let go.
TEST_F(PosixFileServiceTest, ATemporaryIsLeftLockedUntilLetGo) {
  dir.Mkdir("sealed", 0700);
  dir.Mkdir("sealed/.temporaries", 0700);
  const std::string temp = files.CreateTemporary("C:\\sealed\\r.age", "sealed r", 0600, 0700);
  EXPECT_EQ(LeftoverMeantName(temp.substr(temp.rfind('/') + 1)), "r.age");
  EXPECT_NE(temp.find("/sealed/.temporaries/"), std::string::npos) << temp;
  std::vector<std::string> seen;
  const auto link_in = [&](const Leftover& l) {
    seen.push_back(l.bytes);
    return LeftoverFate::kLinkInPlace;
  };
  const auto any = [](std::string_view) { return true; };
  PosixFileService other(env);
  other.SweepLeftovers("C:\\sealed", any, link_in, FolderVisit::kChange);
  EXPECT_TRUE(seen.empty());
  files.LetGoOfTemporaries();
  other.SweepLeftovers("C:\\sealed", any, link_in, FolderVisit::kChange);
  EXPECT_EQ(seen, std::vector<std::string>{"sealed r"});
  EXPECT_EQ(dir.Read("sealed/r.age"), "sealed r");
  struct stat st {};
  ASSERT_EQ(stat((dir / "sealed/r.age").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace gatewright
