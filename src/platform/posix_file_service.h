// The DOS file services on a Linux file system: DOS paths found as
// dos_path.h describes, failures thrown as DosError with the error table's
// numbers, and every descriptor opened O_CLOEXEC so a sysop shell inherits none.
#pragma once

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/dos_path.h"
#include "platform/environment.h"
#include "platform/file_service.h"
#include "platform/lock_wait.h"

namespace gatewright {

/// The error table's number for a failed system call's errno.
int DosErrorNumber(int err);

class PosixFileService : public FileService {
 public:
  /// `env` supplies the drive mappings (GATEWRIGHT_DRIVE_X), `log` hears what
  /// a failure left behind; both must outlive this.
  explicit PosixFileService(const Environment& env, const DebugLog& log = DebugLog::Off())
      : env_(env), log_(log) {}
  ~PosixFileService() override;
  PosixFileService(const PosixFileService&) = delete;
  PosixFileService& operator=(const PosixFileService&) = delete;

  /// How a lock held by another process is waited for: `clock` keeps the
  /// time and `pause` waits, watching the signals (both must outlive this).
  /// Until this is called such a lock is tried once and refused.
  void SetLockWait(Clock& clock, LockPause pause) {
    lock_clock_ = &clock;
    lock_pause_ = std::move(pause);
  }

  std::optional<std::string> Resolve(std::string_view path) override;
  std::string ResolveForWrite(std::string_view path) override;
  bool Exists(std::string_view path) override;
  std::string ReadAll(std::string_view path) override;
  std::string ReadAt(std::string_view path, uint64_t offset, size_t length) override;
  uint64_t Size(std::string_view path) override;
  void AppendLocked(std::string_view path, std::string_view bytes, unsigned create_mode,
                    Narrowing narrowing) override;
  void ReplaceWhole(std::string_view path, std::string_view bytes, unsigned mode,
                    ModeRule rule) override;
  void RewriteLocked(std::string_view path,
                     const std::function<std::string(const std::string&)>& change) override;
  void RewriteLockedInPieces(std::string_view path,
                             const std::function<bool(Rewrite&)>& change) override;
  void ReplaceLocked(std::string_view path, std::string_view bytes, unsigned mode) override;
  void WriteAt(std::string_view path, uint64_t offset, std::string_view bytes,
               RangeLock lock) override;
  std::optional<std::string> ReadGuarded(std::string_view path, Spelling spelling) override;
  void CreateNew(std::string_view path, std::string_view bytes, unsigned mode,
                 unsigned dir_mode) override;
  std::string CreateNewMarked(std::string_view path, std::string_view bytes, unsigned mode,
                              unsigned dir_mode) override;
  void DropTemporary(std::string_view temp) override;
  std::string CreateTemporary(std::string_view path, std::string_view bytes, unsigned mode,
                              unsigned dir_mode) override;
  void LetGoOfTemporaries() override;
  FolderReport PrepareFolder(std::string_view path, unsigned mode, FolderVisit visit) override;
  void SweepLeftovers(std::string_view dir, const std::function<bool(std::string_view)>& mine,
                      const std::function<LeftoverFate(const Leftover&)>& settle,
                      FolderVisit visit) override;

 private:
  /// The Linux path of an existing file; throws 53 or 76 when there is none.
  std::string Existing(std::string_view path);
  /// Puts a new file with `bytes` at `p` whole; false when one appeared there meanwhile.
  bool CreateWith(const std::string& p, std::string_view bytes, unsigned create_mode);
  /// `bytes` written whole under a temporary name (flushed to disk when
  /// `durable`) and linked in as `p`, never replacing a file: false when `p`
  /// is already there.
  /// `kept` (when given) gets the temporary name, which then stays, locked.
  bool LinkNewFile(const std::string& p, std::string_view bytes, unsigned mode, bool durable,
                   std::string* kept = nullptr);
  /// CreateNew, the temporary name kept in `kept` when that is given.
  void CreateNewKeeping(std::string_view path, std::string_view bytes, unsigned mode,
                        unsigned dir_mode, std::string* kept);
  /// The leftovers in `where` of files in `folder` (`listed`: through the listings).
  void SweepFolder(const std::string& where, const std::string& folder, bool listed,
                   const std::function<bool(std::string_view)>& mine,
                   const std::function<LeftoverFate(const Leftover&)>& settle, bool look_only);
  /// Opens the file `p` is now and takes its lock; -1 (nothing held) when
  /// another rewrite renamed a new file into place meanwhile.
  int LockCurrent(const std::string& p, const char* what, struct stat& st);
  /// Where a new file `path` goes: its folder found, its name as given.
  std::string NewFilePath(std::string_view path);
  /// The folder of `path` made with `dir_mode` when missing; throws unless it is a directory.
  void MakeFolderOf(std::string_view path, unsigned dir_mode);

  const Environment& env_;
  const DebugLog& log_;
  Clock* lock_clock_ = nullptr;
  LockPause lock_pause_;
  std::vector<int> temporaries_;  // CreateTemporary's files, held open for their locks
  std::vector<std::pair<std::string, int>> marked_;  // CreateNewMarked's names and locks
  FolderListings listings_;       // folders read for other spellings, once a run
};

}  // namespace gatewright
