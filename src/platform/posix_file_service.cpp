#include "platform/posix_file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/blocking_lock.h"
#include "platform/card_file.h"
#include "platform/debug_log.h"
#include "platform/dos_path.h"
#include "platform/fd_write.h"
#include "platform/lock_wait.h"
#include "text/dos_error.h"

namespace gatewright {
namespace {

/// A descriptor closed on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  /// Closes now, reporting the error that a network file system may keep for close.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }
  /// Gives up the descriptor without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void Fail(int err, const std::string& what, const std::string& path) {
  throw DosError{DosErrorNumber(err), 0, what + " " + path + ": " + std::strerror(err),
                 what + " " + path};
}

/// A refusal of the door's own: `why` for the sysop, and the operation and
/// the file for the error log's line field.
[[noreturn]] void Refuse(int number, const std::string& what, const std::string& path,
                         const std::string& why) {
  throw DosError{number, 0, why, what + " " + path};
}

int OpenFile(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

/// The wait for a lock another process holds on `fd`: the kernel's blocking
/// request on a thread of its own, or tries and pauses where no thread is to
/// be had. `err` is set when the lock failed for another reason.
LockWait WaitForHeldLock(int fd, const struct flock& fl, const std::function<bool()>& try_lock,
                         Clock* clock, const LockPause& pause, int& err) {
  BlockingLock blocking(fd, fl);
  if (!blocking.Started()) return WaitForLock(try_lock, clock, pause);
  LockWait outcome = WaitForLock(try_lock, clock, pause, [&] {
    if (!blocking.Answered(kLockTickMs)) return false;
    err = blocking.Error();
    return true;
  });
  // A lock that comes in as the wait gives up is already the door's (the
  // thread took it on this description): the write goes ahead as if the
  // holder had let go a moment sooner, rather than refusing an order for a
  // lock held.
  if (outcome != LockWait::kTaken && blocking.End() && blocking.Error() == 0) {
    outcome = LockWait::kTaken;
  }
  return outcome;
}

/// Takes an exclusive open-file-description lock over [start, start + len)
/// (len 0: to the end and beyond). Unlike a process-associated lock, a close
/// of another descriptor of the same file elsewhere in the door does not drop
/// it. A lock another process holds is waited for as lock_wait.h says: the
/// kernel's blocking lock, asked for by a thread of its own (BlockingLock)
/// while this one looks at the call every kLockTickMs; one still held is a
/// failure (70, as DOS reports a locked file) that names the file.
void LockRange(int fd, uint64_t start, uint64_t len, const std::string& path, Clock* clock,
               const LockPause& pause) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;
  int err = 0;
  auto try_lock = [&] {
    for (;;) {
      if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return false;
      err = errno;  // no holder to wait for: the lock itself failed
      return true;
    }
  };
  LockWait outcome;
  if (try_lock()) {
    outcome = LockWait::kTaken;
  } else if (clock == nullptr || !pause) {
    outcome = LockWait::kStillHeld;
  } else {
    outcome = WaitForHeldLock(fd, fl, try_lock, clock, pause, err);
  }
  if (err != 0) Fail(err, "lock", path);
  if (outcome == LockWait::kStillHeld) {
    Refuse(70, "lock", path,
           path + " is locked by another process (still held after " +
               std::to_string(kLockPatienceMs / 1000) + " s)");
  }
  if (outcome == LockWait::kCallEnded) {
    Refuse(70, "lock", path, path + " is locked by another process (the call ended meanwhile)");
  }
}

/// pwrite of all of `bytes` at `offset`; 0 or the errno of the failure.
int PwriteAll(int fd, std::string_view bytes, uint64_t offset) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return 0;
}

/// Opens an existing file for reading. O_NONBLOCK keeps a FIFO named by
/// mistake from hanging the open; it is cleared again at once.
int OpenForRead(const std::string& path, struct stat& st) {
  int fd = OpenFile(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) Fail(errno, "open", path);
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    Fail(err, "stat", path);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    Refuse(75, "open", path, "a directory, not a file: " + path);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

mode_t CurrentUmask() {
  // The door is single-threaded, so the moment with umask 0 harms nothing.
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a temporary of a file in `dir` is written in: the folder's
// kTemporariesFolder when it is this account's own closed folder (not a
// link, which could lead to another file system or another account's
// folder), else `dir` itself, as older doors wrote them.
std::string TemporaryFolderOf(const std::string& dir) {
  const std::string kept = JoinPath(dir, kTemporariesFolder);
  struct stat st {};
  if (lstat(kept.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_mode & 077) == 0) {
    return kept;
  }
  return dir;
}

// The file a replace writes: sysops link the BBS's own node file into the
// door's directory, so the link stays and the file it leads to gets the new
// text.
std::string ThroughLink(std::string p) {
  struct stat link {};
  if (lstat(p.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* target = realpath(p.c_str(), nullptr);
    if (!target) Fail(errno, "follow the link", p);
    p = target;
    std::free(target);
  }
  return p;
}

std::string OctalMode(mode_t m) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(m & 07777));
  return text;
}

// The temporary `tmpl`, written whole, flushed, given `mode` and renamed over
// `p`, the rename made durable too. It is removed on any failure, so `p`
// holds the old text or the new, never part of either.
void PutTemporaryInPlace(Fd& fd, const std::string& tmpl, const std::string& p, mode_t mode) {
  auto fail = [&](int err, const char* what) {
    ::unlink(tmpl.c_str());
    Fail(err, what, p);
  };
  if (fsync(fd.get()) != 0) fail(errno, "sync");
  if (fchmod(fd.get(), mode) != 0) fail(errno, "set the mode of");
  if (int err = fd.Close(); err != 0) fail(err, "close");
  if (::rename(tmpl.c_str(), p.c_str()) != 0) fail(errno, "rename over");
  // A failure to flush the folder leaves the new file in place all the same.
  const std::string dir = DirectoryOf(p);
  int dfd = OpenFile(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

// `bytes` written whole to a new temporary file named by `temp_name` (a
// mkostemp pattern) in the folder of temporaries beside `p`, then put in
// place over `p`.
void ReplaceThroughTemporary(const std::string& p, const std::string& temp_name,
                             std::string_view bytes, mode_t mode) {
  const std::string dir = DirectoryOf(p);
  std::string tmpl = JoinPath(TemporaryFolderOf(dir), temp_name);
  // mkostemp makes the file 0600, which it stays while it holds the new text.
  int raw = mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) Fail(errno, "create a temporary file for", p);
  Fd fd(raw);
  auto fail = [&](int err, const char* what) {
    ::unlink(tmpl.c_str());
    Fail(err, what, p);
  };
  if (int err = WriteAll(fd.get(), bytes); err != 0) fail(err, "write");
  PutTemporaryInPlace(fd, tmpl, p, mode);
}

}  // namespace

int DosErrorNumber(int err) {
  switch (err) {
    case ENOENT:
      return 53;
    case ENOTDIR:
    case ELOOP:
      return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
      return 70;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EBADF:
      return 52;
    case EIO:
      return 57;
    case ENAMETOOLONG:
    case EINVAL:
      return 64;
    case EISDIR:
      return 75;
    case EEXIST:
      return 58;
    case ENOMEM:
      return 7;
    case ENXIO:
    case ENODEV:
      return 68;
    default:
      return 75;
  }
}

std::optional<std::string> PosixFileService::Resolve(std::string_view path) {
  PathLookup found = LookupDosPath(ParseDosPath(path, env_), &listings_);
  if (found.error != 0) return std::nullopt;
  return found.path;
}

std::string PosixFileService::ResolveForWrite(std::string_view path) {
  PathLookup found = LookupDosPath(ParseDosPath(path, env_), &listings_);
  if (found.error == 0 || found.error == ENOENT) return found.path;
  if (found.error == ENOTDIR) {
    Refuse(76, "find the directory of", found.path, "no such directory for " + std::string(path));
  }
  Fail(found.error, "resolve", std::string(path));
}

std::string PosixFileService::Existing(std::string_view path) {
  PathLookup found = LookupDosPath(ParseDosPath(path, env_), &listings_);
  if (found.error == 0) return found.path;
  if (found.error == ENOTDIR) {
    Refuse(76, "find the directory of", found.path, "no such directory for " + std::string(path));
  }
  Fail(found.error, "find", std::string(path));
}

bool PosixFileService::Exists(std::string_view path) {
  auto p = Resolve(path);
  if (!p) return false;
  int fd = OpenFile(*p, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

std::string PosixFileService::ReadAll(std::string_view path) {
  std::string p = Existing(path);
  struct stat st {};
  Fd fd(OpenForRead(p, st));
  auto too_large = [&] {
    Refuse(14, "read", p,
           p + " is larger than " + std::to_string(kMaxTextFileBytes / 1024) +
               " KiB; no real drop file or data file is");
  };
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxTextFileBytes) too_large();
  std::string data;
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, "read", p);
    if (n == 0) break;
    // A pipe, or a file growing while it is read, is held to the same bound.
    if (data.size() + static_cast<size_t>(n) > kMaxTextFileBytes) too_large();
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

std::string PosixFileService::ReadAt(std::string_view path, uint64_t offset, size_t length) {
  std::string p = Existing(path);
  struct stat st {};
  Fd fd(OpenForRead(p, st));
  std::string data(length, '\0');
  size_t got = 0;
  while (got < length) {
    ssize_t n =
        ::pread(fd.get(), data.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, "read", p);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

uint64_t PosixFileService::Size(std::string_view path) {
  std::string p = Existing(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) Fail(errno, "stat", p);
  if (S_ISDIR(st.st_mode)) Refuse(75, "stat", p, "a directory, not a file: " + p);
  return static_cast<uint64_t>(st.st_size);
}

namespace {

// A card file's mode narrowed to `create_mode` before anything is written to
// it; one that cannot be (another account's that others can read) is refused.
void NarrowCardFile(int fd, const struct stat& st, const std::string& p, unsigned create_mode) {
  if (std::string why = CardFileRefusal(st, geteuid()); !why.empty()) {
    Refuse(70, "append to", p, p + " " + why);
  }
  mode_t narrowed = st.st_mode & 07777 & static_cast<mode_t>(create_mode);
  if (narrowed != (st.st_mode & 07777) && fchmod(fd, narrowed) != 0) {
    Refuse(70, "narrow the mode of", p,
           p + " has mode " + OctalMode(st.st_mode) + " and cannot be narrowed to 0600: " +
               std::strerror(errno));
  }
}

// Why a file to append to did not open, unless it is simply not there yet.
void RefuseUnopened(const std::string& p) {
  if (errno == ENXIO) Refuse(75, "open", p, p + " is a named pipe, not a regular file");
  if (errno != ENOENT) Fail(errno, "open", p);
  struct stat link {};
  if (lstat(p.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    Refuse(53, "open", p, p + " is a symbolic link to a file that does not exist");
  }
}

// `bytes` at the end, flushed, in one write; a failed or short write is taken back.
void AppendNow(int fd, off_t before, std::string_view bytes, const std::string& p,
               const DebugLog& log) {
  int err = WriteAll(fd, bytes);
  if (err == 0 && fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  if (err == 0) return;
  // Take back a partial line, so the file is as it was before the append.
  if (ftruncate(fd, before) != 0) {
    log.Write("cannot take back a partial append to " + p + ": " + std::strerror(errno));
  }
  Fail(err, "append", p);
}

}  // namespace

void PosixFileService::AppendLocked(std::string_view path, std::string_view bytes,
                                    unsigned create_mode, Narrowing narrowing) {
  const bool narrow_mode = narrowing == Narrowing::kToCreateMode;
  std::string p = ResolveForWrite(path);
  // A few tries: a new file that another node links into place between our
  // two looks is then appended to like any existing one, and so is the new
  // file that a rewrite (RewriteLocked) renamed into place while this one
  // waited for the lock of the old.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // O_NONBLOCK keeps a named pipe from holding the door in open; it is
    // cleared again once the file is known to be a regular one.
    Fd fd(OpenFile(p, O_WRONLY | O_APPEND | O_NONBLOCK));
    if (fd.get() < 0) {
      RefuseUnopened(p);
      if (CreateWith(p, bytes, create_mode)) return;
      continue;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) Fail(errno, "stat", p);
    if (!S_ISREG(st.st_mode)) {
      Refuse(75, "append to", p, p + " is " + FileKindText(st.st_mode) + ", not a regular file");
    }
    if (narrow_mode) NarrowCardFile(fd.get(), st, p, create_mode);
    fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    LockRange(fd.get(), 0, 0, p, lock_clock_, lock_pause_);
    // The size is taken under the lock, so no other node's line lies after it.
    if (fstat(fd.get(), &st) != 0) Fail(errno, "stat", p);
    struct stat now {};
    if (stat(p.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      continue;  // replaced while this door waited: the line goes into the new file
    }
    AppendNow(fd.get(), st.st_size, bytes, p, log_);
    if (int cerr = fd.Close(); cerr != 0) Fail(cerr, "close", p);
    return;
  }
  Refuse(75, "open", p, p + " kept changing while it was opened");
}

bool PosixFileService::CreateWith(const std::string& p, std::string_view bytes,
                                  unsigned create_mode) {
  // The first contents are written into a temporary file and linked into
  // place whole, so a write that fails (a full disk, a file-size limit)
  // leaves no empty file behind, and no other node ever opens a half one.
  return LinkNewFile(p, bytes, create_mode, false);
}

bool PosixFileService::LinkNewFile(const std::string& p, std::string_view bytes, unsigned mode,
                                   bool durable, std::string* kept) {
  std::string tmpl = JoinPath(TemporaryFolderOf(DirectoryOf(p)), "." + NameOf(p) + ".XXXXXX");
  // mkostemp makes the file 0600, which it stays while it holds the new text.
  int raw = mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) Fail(errno, "create a temporary file for", p);
  Fd fd(raw);
  // Held until the file is linked in and its temporary name gone: a door
  // sweeping the leftovers of killed ones passes over a file being written.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fcntl(fd.get(), F_OFD_SETLK, &fl);
  auto fail = [&](int err, const char* what) {
    ::unlink(tmpl.c_str());
    Fail(err, what, p);
  };
  const mode_t final_mode = static_cast<mode_t>(mode & 07777) & ~CurrentUmask();
  if (int err = WriteAll(fd.get(), bytes); err != 0) fail(err, "write");
  if (durable ? fsync(fd.get()) != 0
              : fdatasync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) {
    fail(errno, "sync");
  }
  if (fchmod(fd.get(), final_mode) != 0) fail(errno, "set the mode of");
  // A link never replaces a file; where the file system has no hard links, a
  // rename that refuses to replace does the same.
  if (::link(tmpl.c_str(), p.c_str()) == 0) {
    if (kept) {
      *kept = tmpl;
      marked_.emplace_back(tmpl, fd.Release());
    } else {
      ::unlink(tmpl.c_str());
    }
    return true;
  }
  int err = errno;
  if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) {
    if (::renameat2(AT_FDCWD, tmpl.c_str(), AT_FDCWD, p.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    err = errno;
    if (err == EINVAL && !durable) {
      // Neither hard links nor a rename that refuses to replace: the name did
      // not exist a moment ago, so the rare race costs another node's first
      // line, never a half line.
      if (::rename(tmpl.c_str(), p.c_str()) == 0) return true;
      err = errno;
    }
  }
  if (err == EEXIST) {
    ::unlink(tmpl.c_str());
    return false;
  }
  fail(err, "create");
  return false;  // not reached: fail throws
}

void PosixFileService::ReplaceWhole(std::string_view path, std::string_view bytes, unsigned mode,
                                    ModeRule rule) {
  const bool force_mode = rule == ModeRule::kForce;
  const std::string p = ThroughLink(ResolveForWrite(path));
  mode_t final_mode = static_cast<mode_t>(mode & 07777) & ~CurrentUmask();
  struct stat old {};
  if (stat(p.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      Refuse(75, "replace", p, p + " is " + FileKindText(old.st_mode) + ", not a regular file");
    }
    if (!force_mode) final_mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    Fail(errno, "stat", p);
  }
  ReplaceThroughTemporary(p, "." + NameOf(p) + ".XXXXXX", bytes, final_mode);
}

int PosixFileService::LockCurrent(const std::string& p, const char* what, struct stat& st) {
  Fd fd(OpenFile(p, O_RDWR | O_NONBLOCK));
  if (fd.get() < 0) Fail(errno, "open", p);
  if (fstat(fd.get(), &st) != 0) Fail(errno, "stat", p);
  if (!S_ISREG(st.st_mode)) {
    Refuse(75, what, p, p + " is " + FileKindText(st.st_mode) + ", not a regular file");
  }
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  LockRange(fd.get(), 0, 0, p, lock_clock_, lock_pause_);
  struct stat now {};
  if (fstat(fd.get(), &st) != 0) Fail(errno, "stat", p);
  if (stat(p.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
    return -1;  // another rewrite came first: the caller works on its file
  }
  return fd.Release();
}

void PosixFileService::RewriteLocked(std::string_view path,
                                     const std::function<std::string(const std::string&)>& change) {
  const std::string p = ThroughLink(Existing(path));
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st {};
    Fd fd(LockCurrent(p, "rewrite", st));
    if (fd.get() < 0) continue;
    std::string old(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < old.size()) {
      ssize_t n = ::pread(fd.get(), old.data() + got, old.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno, "read", p);
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    old.resize(got);
    const std::string text = change(old);
    if (text == old) return;
    ReplaceThroughTemporary(p, "." + NameOf(p) + ".new.XXXXXX", text, st.st_mode & 07777);
    return;  // the old file's lock goes with its descriptor
  }
  Refuse(75, "rewrite", p, p + " kept changing while it was opened");
}

namespace {

// Up to `length` bytes of the open file from `offset`.
std::string ReadPiece(int fd, uint64_t offset, size_t length, const std::string& p) {
  std::string piece(length, '\0');
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::pread(fd, piece.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, "read", p);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  piece.resize(got);
  return piece;
}

// The new text written a piece at a time into a temporary file beside `p`,
// renamed over it once whole; removed when the change throws or changes nothing.
void RewriteThroughTemporary(int old_fd, const struct stat& st, const std::string& p,
                             const std::function<bool(Rewrite&)>& change) {
  const std::string dir = DirectoryOf(p);
  std::string tmpl = JoinPath(TemporaryFolderOf(dir), "." + NameOf(p) + ".new.XXXXXX");
  int raw = mkostemp(tmpl.data(), O_CLOEXEC);
  if (raw < 0) Fail(errno, "create a temporary file for", p);
  Fd fd(raw);
  Rewrite rw;
  rw.size = static_cast<uint64_t>(st.st_size);
  rw.read = [&](uint64_t offset, size_t length) { return ReadPiece(old_fd, offset, length, p); };
  // Written in pieces of kPiece, not a system call for each bit of a line.
  constexpr size_t kPiece = 64 * 1024;
  std::string pending;
  auto flush = [&] {
    if (int err = WriteAll(fd.get(), pending); err != 0) Fail(err, "write", tmpl);
    pending.clear();
  };
  rw.write = [&](std::string_view bytes) {
    pending += bytes;
    if (pending.size() >= kPiece) flush();
  };
  bool changed = false;
  try {
    changed = change(rw);
    if (changed) flush();
  } catch (...) {
    ::unlink(tmpl.c_str());
    throw;
  }
  if (!changed) {
    ::unlink(tmpl.c_str());
    return;
  }
  PutTemporaryInPlace(fd, tmpl, p, st.st_mode & 07777);
}

}  // namespace

void PosixFileService::RewriteLockedInPieces(std::string_view path,
                                             const std::function<bool(Rewrite&)>& change) {
  const std::string p = ThroughLink(Existing(path));
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st {};
    Fd fd(LockCurrent(p, "rewrite", st));
    if (fd.get() < 0) continue;
    RewriteThroughTemporary(fd.get(), st, p, change);
    return;  // the old file's lock goes with its descriptor
  }
  Refuse(75, "rewrite", p, p + " kept changing while it was opened");
}

void PosixFileService::ReplaceLocked(std::string_view path, std::string_view bytes,
                                     unsigned mode) {
  const std::string p = ThroughLink(ResolveForWrite(path));
  const mode_t final_mode = static_cast<mode_t>(mode & 07777) & ~CurrentUmask();
  // Every try that finds the file replaced lost to a door that replaced it,
  // so as many tries as doors may run at once.
  for (int attempt = 0; attempt < 256; ++attempt) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 && errno == ENOENT) {
      ReplaceThroughTemporary(p, "." + NameOf(p) + ".XXXXXX", bytes, final_mode);
      return;
    }
    Fd fd(LockCurrent(p, "replace", st));
    if (fd.get() < 0) continue;
    ReplaceThroughTemporary(p, "." + NameOf(p) + ".XXXXXX", bytes, final_mode);
    return;  // the old file's lock goes with its descriptor
  }
  Refuse(75, "replace", p, p + " kept changing while it was opened");
}

void PosixFileService::WriteAt(std::string_view path, uint64_t offset, std::string_view bytes,
                               RangeLock range_lock) {
  const bool lock = range_lock == RangeLock::kHeld;
  std::string p = Existing(path);
  Fd fd(OpenFile(p, O_WRONLY));
  if (fd.get() < 0) Fail(errno, "open", p);
  if (bytes.empty()) return;
  if (lock) LockRange(fd.get(), offset, bytes.size(), p, lock_clock_, lock_pause_);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) Fail(errno, "stat", p);
  // Records are written only where they already are: a file is never extended.
  if (offset > static_cast<uint64_t>(st.st_size) ||
      bytes.size() > static_cast<uint64_t>(st.st_size) - offset) {
    Refuse(63, "write", p, "record past the end of " + p);
  }
  if (int err = PwriteAll(fd.get(), bytes, offset); err != 0) Fail(err, "write", p);
  if (int err = fd.Close(); err != 0) Fail(err, "close", p);
}

std::optional<std::string> PosixFileService::ReadGuarded(std::string_view path,
                                                         Spelling spelling) {
  // Only "no such file" means there is none: a link that loops or leads
  // nowhere, or a folder this account cannot search, is a failure.
  PathLookup found =
      LookupDosPath(ParseDosPath(path, env_), &listings_,
                    spelling == Spelling::kAsGiven ? LastName::kExact : LastName::kAnyCase);
  if (found.error == ENOENT) return std::nullopt;
  if (found.error == ENOTDIR) {
    Refuse(76, "find the directory of", found.path, "no such directory for " + std::string(path));
  }
  if (found.error != 0) Fail(found.error, "find", found.path);
  const std::string& p = found.path;
  struct stat st {};
  Fd fd(OpenForRead(p, st));
  if (!S_ISREG(st.st_mode)) {
    Refuse(75, "read", p, p + " is " + FileKindText(st.st_mode) + ", not a regular file");
  }
  if (st.st_uid != geteuid()) {
    Refuse(70, "read", p,
           p + " belongs to another account (uid " + std::to_string(st.st_uid) +
               "); it must be this account's own");
  }
  if ((st.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    Refuse(70, "read", p,
           p + " has mode " + mode + ": its group or others could change it; chmod 600 " + p);
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxTextFileBytes) {
    Refuse(14, "read", p,
           p + " is larger than " + std::to_string(kMaxTextFileBytes / 1024) + " KiB");
  }
  std::string data;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, "read", p);
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > kMaxTextFileBytes) {
      Refuse(14, "read", p, p + " keeps growing");
    }
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

void PosixFileService::MakeFolderOf(std::string_view path, unsigned dir_mode) {
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos || sep == 0) return;
  std::string dir = ResolveForWrite(path.substr(0, sep));
  if (::mkdir(dir.c_str(), static_cast<mode_t>(dir_mode & 07777)) != 0 && errno != EEXIST) {
    Fail(errno, "make the directory", dir);
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) Fail(errno, "stat", dir);
  if (!S_ISDIR(st.st_mode))
    Refuse(76, "create in", dir, dir + " is " + FileKindText(st.st_mode) + ", not a directory");
}

std::string PosixFileService::NewFilePath(std::string_view path) {
  // The folder found as any path is; the new name taken as given, since a
  // new file has no other spelling to find (and looking for one would read
  // a folder of many records whole).
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) return ResolveForWrite(path);
  return JoinPath(ResolveForWrite(path.substr(0, sep == 0 ? 1 : sep)), std::string(path.substr(sep + 1)));
}

void PosixFileService::CreateNew(std::string_view path, std::string_view bytes, unsigned mode,
                                 unsigned dir_mode) {
  CreateNewKeeping(path, bytes, mode, dir_mode, nullptr);
}

void PosixFileService::CreateNewKeeping(std::string_view path, std::string_view bytes,
                                        unsigned mode, unsigned dir_mode, std::string* kept) {
  MakeFolderOf(path, dir_mode);
  std::string p = NewFilePath(path);
  std::string dir = DirectoryOf(p);
  if (!LinkNewFile(p, bytes, mode, true, kept)) Refuse(58, "create", p, p + " is already there");
  int dfd = OpenFile(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

std::string PosixFileService::CreateNewMarked(std::string_view path, std::string_view bytes,
                                              unsigned mode, unsigned dir_mode) {
  std::string kept;
  CreateNewKeeping(path, bytes, mode, dir_mode, &kept);
  return kept;
}

void PosixFileService::DropTemporary(std::string_view temp) {
  if (temp.empty()) return;
  const std::string t(temp);
  ::unlink(t.c_str());
  for (auto it = marked_.begin(); it != marked_.end(); ++it) {
    if (it->first != t) continue;
    ::close(it->second);
    marked_.erase(it);
    return;
  }
}

namespace {

// ".NAME." and six random letters or digits, as mkostemp makes them.
std::string TemporaryName(const std::string& dir, const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getentropy(random, sizeof random) != 0) Fail(errno, "name a temporary file for", name);
  std::string tail;
  for (unsigned char r : random) tail += kLetters[r % (sizeof kLetters - 1)];
  return JoinPath(dir, "." + name + "." + tail);
}

// The unnamed file's descriptor given the name `temp`; false when it is taken.
bool LinkUnnamed(int fd, const std::string& temp, const std::string& p) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  Fail(errno, "create a temporary file for", p);
}

}  // namespace

std::string PosixFileService::CreateTemporary(std::string_view path, std::string_view bytes,
                                              unsigned mode, unsigned dir_mode) {
  MakeFolderOf(path, dir_mode);
  const std::string p = NewFilePath(path);
  const std::string dir = TemporaryFolderOf(DirectoryOf(p));
  // Written whole and locked before it has a name: whoever finds the name
  // finds the whole file, and its lock held until this door lets go or dies.
  Fd fd(OpenFile(dir.empty() ? "." : dir, O_TMPFILE | O_RDWR, 0600));
  if (fd.get() < 0) Fail(errno, "create a temporary file for", p);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd.get(), F_OFD_SETLK, &fl) != 0) Fail(errno, "lock a temporary file for", p);
  if (int err = WriteAll(fd.get(), bytes); err != 0) Fail(err, "write", p);
  if (fsync(fd.get()) != 0) Fail(errno, "sync", p);
  if (fchmod(fd.get(), static_cast<mode_t>(mode & 07777) & ~CurrentUmask()) != 0) {
    Fail(errno, "set the mode of", p);
  }
  std::string temp;
  do {
    temp = TemporaryName(dir, NameOf(p));
  } while (!LinkUnnamed(fd.get(), temp, p));
  int dfd = OpenFile(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  temporaries_.push_back(fd.Release());
  return temp;
}

PosixFileService::~PosixFileService() {
  LetGoOfTemporaries();
  // A marked name left here stays for the next start to find.
  for (const auto& [name, fd] : marked_) ::close(fd);
}

void PosixFileService::LetGoOfTemporaries() {
  for (int fd : temporaries_) ::close(fd);
  temporaries_.clear();
}

namespace {

// A card folder that is a link into a folder every account may write is
// refused: others could put their own folder in its place.
void RefuseLinkIntoSharedFolder(const std::string& p) {
  char* target = realpath(p.c_str(), nullptr);
  if (!target) Fail(errno, "follow the link", p);
  const std::string where = DirectoryOf(target);
  std::free(target);
  struct stat holder {};
  if (stat(where.c_str(), &holder) == 0 && (holder.st_mode & S_IWOTH) != 0) {
    Refuse(70, "use", p,
           p + " is a symbolic link into " + where + ", which every account may write (mode " +
               OctalMode(holder.st_mode) + "): others could put their own folder in its place");
  }
}

// The open folder judged: this account's, narrowed to `mode`, writable.
void JudgeOpenFolder(int fd, const std::string& p, unsigned mode, bool look_only,
                     FolderReport& report) {
  struct stat st {};
  if (fstat(fd, &st) != 0) Fail(errno, "stat", p);
  if (st.st_uid != geteuid()) {
    Refuse(70, "use", p,
           p + " belongs to another account (uid " + std::to_string(st.st_uid) +
               "), which could take the records out of it; it must be this account's own");
  }
  const mode_t narrowed = st.st_mode & 07777 & static_cast<mode_t>(mode);
  if (narrowed != (st.st_mode & 07777) && !report.made) {
    report.narrowedFrom = st.st_mode & 07777;
    if (!look_only && fchmod(fd, narrowed) != 0) {
      Refuse(70, "narrow the mode of", p,
             p + " has mode " + OctalMode(st.st_mode) + " and cannot be narrowed to " +
                 OctalMode(narrowed) + ": " + std::strerror(errno));
    }
  }
  if (faccessat(AT_FDCWD, p.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    Refuse(70, "write in", p, p + " is not writable by this account: " + std::strerror(errno));
  }
}

}  // namespace

FolderReport PosixFileService::PrepareFolder(std::string_view path, unsigned mode,
                                             FolderVisit visit) {
  const bool look_only = visit == FolderVisit::kLookOnly;
  const std::string p = ResolveForWrite(path);
  const std::string parent = DirectoryOf(p).empty() ? "." : DirectoryOf(p);
  FolderReport report;
  struct stat link {};
  if (lstat(p.c_str(), &link) != 0) {
    if (errno != ENOENT) Fail(errno, "examine", p);
    if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      Refuse(70, "create", p,
             p + " is not there, and this account cannot make it in " + parent + ": " +
                 std::strerror(errno));
    }
    report.made = true;
    if (look_only) return report;
    if (::mkdir(p.c_str(), static_cast<mode_t>(mode & 07777)) != 0 && errno != EEXIST) {
      Fail(errno, "make the directory", p);
    }
  } else if (S_ISLNK(link.st_mode)) {
    RefuseLinkIntoSharedFolder(p);
  }
  Fd fd(OpenFile(p, O_RDONLY | O_DIRECTORY));
  if (fd.get() < 0) {
    if (errno == ENOTDIR) Refuse(76, "use", p, p + " is not a directory");
    Fail(errno, "open", p);
  }
  JudgeOpenFolder(fd.get(), p, mode, look_only, report);
  return report;
}

namespace {

// The leftovers' temporary names among `names` whose meant names `mine`
// takes, in byte order.
std::vector<std::pair<std::string, std::string>> LeftoverNames(
    const std::vector<std::string>& names, const std::function<bool(std::string_view)>& mine) {
  std::vector<std::pair<std::string, std::string>> found;  // temporary, meant
  for (const std::string& n : names) {
    std::optional<std::string> meant = LeftoverMeantName(n);
    if (meant && mine(*meant)) found.emplace_back(n, *meant);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Whether the open leftover is this account's regular file and (unless only
// looking) its writer gone: locked now, and still under its name.
bool LeftoverToSettle(int fd, const std::string& path, bool look_only, struct stat& st) {
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    return false;  // not a leftover of this account's doors
  }
  if (look_only) return true;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;  // its writer is at work
  // Linked in and its name gone while this door opened it: nothing is left over.
  struct stat now {};
  return fstat(fd, &st) == 0 && st.st_nlink != 0 && stat(path.c_str(), &now) == 0 &&
         now.st_ino == st.st_ino && now.st_dev == st.st_dev;
}

// Links the leftover in under its meant name; false (logged) when that fails.
bool LinkLeftoverIn(const Leftover& l, const struct stat& st, const DebugLog& log) {
  if (::link(l.path.c_str(), l.meant.c_str()) == 0) return true;
  struct stat there {};
  // Killed between linking it in and removing the temporary name: it is in place.
  if (errno == EEXIST && stat(l.meant.c_str(), &there) == 0 && there.st_ino == st.st_ino &&
      there.st_dev == st.st_dev) {
    return true;
  }
  log.Write("cannot link the leftover " + l.path + " in as " + l.meant + ": " +
            std::strerror(errno));
  return false;
}

// What the open leftover holds (up to kMaxTextFileBytes), its age, and
// whether it is in place already; false when it cannot be read.
bool ReadLeftover(int fd, const struct stat& st, Leftover& l) {
  l.size = static_cast<uint64_t>(st.st_size);
  if (l.size <= kMaxTextFileBytes) {
    l.bytes.resize(static_cast<size_t>(l.size));
    ssize_t n = ::pread(fd, l.bytes.data(), l.bytes.size(), 0);
    if (n < 0) return false;
    l.bytes.resize(static_cast<size_t>(n));
  }
  l.ageSeconds = static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(st.st_mtime);
  struct stat there {};
  l.linked = stat(l.meant.c_str(), &there) == 0 && there.st_ino == st.st_ino &&
             there.st_dev == st.st_dev;
  return true;
}

}  // namespace

void PosixFileService::SweepFolder(const std::string& where, const std::string& folder,
                                   bool listed,
                                   const std::function<bool(std::string_view)>& mine,
                                   const std::function<LeftoverFate(const Leftover&)>& settle,
                                   bool look_only) {
  std::vector<std::string> names;
  if (listed) {
    // The folder itself through the listings, which the lookups share, so
    // the door's folder is read once a run however many names are looked for.
    int err = 0;
    const std::function<void(const std::string&)> keep = [&](const std::string& n) {
      if (LeftoverMeantName(n)) names.push_back(n);
    };
    listings_.Read(where == "." ? "" : where, keep, err);
  } else {
    names = NamesIn(where);
  }
  for (const auto& [name, meant] : LeftoverNames(names, mine)) {
    Leftover l{JoinPath(where, name), JoinPath(folder, meant), "", 0};
    Fd fd(OpenFile(l.path, (look_only ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!LeftoverToSettle(fd.get(), l.path, look_only, st)) continue;
    if (!ReadLeftover(fd.get(), st, l)) continue;
    const LeftoverFate fate = settle(l);
    if (look_only || fate == LeftoverFate::kKeep) continue;
    if (fate == LeftoverFate::kLinkInPlace && !LinkLeftoverIn(l, st, log_)) continue;
    ::unlink(l.path.c_str());
  }
}

void PosixFileService::SweepLeftovers(std::string_view dir,
                                      const std::function<bool(std::string_view)>& mine,
                                      const std::function<LeftoverFate(const Leftover&)>& settle,
                                      FolderVisit visit) {
  const bool look_only = visit == FolderVisit::kLookOnly;
  std::optional<std::string> folder = Resolve(dir);
  if (!folder) return;
  const std::string kept = JoinPath(*folder, kTemporariesFolder);
  const bool keeping = TemporaryFolderOf(*folder) == kept;
  if (keeping) SweepFolder(kept, *folder, false, mine, settle, look_only);
  if (keeping && !look_only) return;
  // Older doors wrote their temporaries beside the files: the folder is read
  // whole once, and the folder of temporaries made, so later starts do not.
  SweepFolder(*folder, *folder, true, mine, settle, look_only);
  if (look_only || keeping) return;
  if (::mkdir(kept.c_str(), 0700) != 0 && errno != EEXIST) {
    log_.Write("cannot make " + kept + " for the temporaries: " + std::strerror(errno) +
               "; they are written beside the files");
  } else if (TemporaryFolderOf(*folder) != kept) {
    log_.Write(kept + " is not this account's own closed folder; the temporaries are written "
               "beside the files");
  }
}

std::optional<std::string> LeftoverMeantName(std::string_view name) {
  // ".NAME.XXXXXX": mkostemp's six letters and digits after the meant name.
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return std::nullopt;
  for (char c : name.substr(name.size() - 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::string(name.substr(1, name.size() - 8));
}

}  // namespace gatewright
