// DOS file services on Linux. Paths may be DOS paths ("C:\PCB\PCBOARD.SYS"):
// `\` separates, a drive letter maps to GATEWRIGHT_DRIVE_<X> or is dropped, and
// each component is found exactly or, failing that, by its single
// case-insensitive match. Every failure throws DosError with the number of the
// error table (53 no such file, 76 path not found, 70 permission denied,
// 61 disk full or file too large, 62 read past end, 57 device I/O error).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gatewright {

/// The largest text or data file the door reads (drop files, configuration,
/// screens, item list, PCBOARD.DAT): far above any real one, so a stray
/// binary or runaway file is refused instead of filling memory.
inline constexpr uint64_t kMaxTextFileBytes = 1024 * 1024;

/// What SealedFolder::PrepareFolder found, and did or (looking only) would do.
struct FolderReport {
  bool made = false;          ///< it was not there, and is made (would be)
  unsigned narrowedFrom = 0;  ///< its mode before it was (would be) narrowed; 0: left as it was
};

/// The folder, inside a file's own folder, where the file's temporaries are
/// written when it is there (the sweep at start makes it): the next start
/// finds what a killed writer left by reading this small folder, never the
/// large one beside it. It lies on the same file system, so a temporary is
/// still renamed or linked into place whole, and it is the account's own
/// (0700), as the card files are.
inline constexpr const char* kTemporariesFolder = ".temporaries";

/// A temporary file that a door writing a new file whole (CreateNew, a new
/// ledger's first line) left behind when it was killed before linking it in.
struct Leftover {
  std::string path;        ///< the temporary file, ".NAME.XXXXXX"
  std::string meant;       ///< the name it was to be linked in as
  std::string bytes;       ///< what it holds; empty when it is larger than kMaxTextFileBytes
  int64_t ageSeconds = 0;  ///< since it was last written
  uint64_t size = 0;       ///< its length
  bool linked = false;     ///< it is in place already: the meant name is the same file
};
/// The old text of a file rewritten a piece at a time, and the new one as it is made.
struct Rewrite {
  uint64_t size = 0;                                       ///< the old text's length
  std::function<std::string(uint64_t, size_t)> read;       ///< up to n bytes from an offset
  std::function<void(std::string_view)> write;             ///< appended to the new text
};

/// What becomes of a leftover.
enum class LeftoverFate { kKeep, kRemove, kLinkInPlace };

/// The name ("NAME") that a temporary file named ".NAME.XXXXXX" was meant
/// to be linked in as, or nullopt for any other name.
std::optional<std::string> LeftoverMeantName(std::string_view name);

/// Whether an append narrows an existing file's mode to the mode a new file gets.
enum class Narrowing { kKeep, kToCreateMode };
/// Which mode a file replaced whole gets: the old file's, or the one given.
enum class ModeRule { kKeepOld, kForce };
/// Whether a write in place locks the range it writes meanwhile.
enum class RangeLock { kNone, kHeld };
/// Whether a visit to the sealed folder may change it, or only looks and tells.
enum class FolderVisit { kChange, kLookOnly };
/// How a file's own name is found: exactly or by its one match in any case
/// (the DOS habit), or by the given spelling only, so that a file that is
/// not there costs no reading of a folder of many files.
enum class Spelling { kAnyCase, kAsGiven };

/// Reading and looking up: what the drop-file readers, the screens and the
/// configuration need, and all that a check that changes nothing may use.
class FileReader {
 public:
  virtual ~FileReader() = default;

  /// The existing file or directory that `path` names, as a Linux path, or nullopt.
  virtual std::optional<std::string> Resolve(std::string_view path) = 0;
  /// The Linux path under which `path` is to be written: the existing file's
  /// own name when there is one, else the given spelling inside the resolved
  /// directory. Throws 76 when the directory does not exist.
  virtual std::string ResolveForWrite(std::string_view path) = 0;
  /// True when `path` names a regular file that can be opened for reading.
  virtual bool Exists(std::string_view path) = 0;

  /// The whole file; a file above kMaxTextFileBytes throws 14.
  virtual std::string ReadAll(std::string_view path) = 0;
  /// Up to `length` bytes from `offset`; shorter at the end of the file.
  virtual std::string ReadAt(std::string_view path, uint64_t offset, size_t length) = 0;
  /// Size in bytes of an existing file.
  virtual uint64_t Size(std::string_view path) = 0;
};

/// Writing the door's files: appends and rewrites under the lock every node
/// takes, replacements and new files put in place whole, and the temporaries
/// a new file is written under.
class CardFileWriter {
 public:
  virtual ~CardFileWriter() = default;

  /// Appends `bytes` in one write under an exclusive lock shared by all nodes.
  /// A new file gets `create_mode`; with Narrowing::kToCreateMode an existing file's mode is
  /// narrowed to `create_mode`, and one that cannot be (another account's file
  /// that others can read) is refused with 70 before anything is written. A
  /// failed or short write leaves the file as it was, and a file that did not
  /// exist is not left behind empty. Anything but a regular file (a pipe, a
  /// directory, a device) is refused with 75 without waiting on it.
  virtual void AppendLocked(std::string_view path, std::string_view bytes, unsigned create_mode,
                            Narrowing narrowing) = 0;
  /// Rewrites the existing file `path` under the lock AppendLocked takes:
  /// `change` gets its whole text and gives the new one, and the new file is
  /// renamed into place (flushed to disk, with the old mode) before the lock
  /// goes, so a reader sees the old or the new file and an append that waited
  /// lands in the new one. A link stays and its target is rewritten. When
  /// `change` throws or gives the same text, the file stays as it was.
  virtual void RewriteLocked(std::string_view path,
                             const std::function<std::string(const std::string&)>& change) = 0;
  /// RewriteLocked for a file of any size in bounded memory: `change` reads
  /// the old text and writes the new one through the Rewrite, and answers
  /// whether it changed anything; only then is the new file renamed into
  /// place, under the lock. When `change` throws, the file stays as it was.
  virtual void RewriteLockedInPieces(std::string_view path,
                                     const std::function<bool(Rewrite&)>& change) = 0;
  /// ReplaceWhole (with `mode`) under the lock RewriteLocked takes on the
  /// file there now, so a rewrite that read the old text never puts it back
  /// over this one.
  virtual void ReplaceLocked(std::string_view path, std::string_view bytes, unsigned mode) = 0;
  /// Replaces the file whole through a temporary file and a rename, so a reader
  /// sees the old or the new file and never a part. The new file keeps the old
  /// file's mode, or gets `mode` with ModeRule::kForce or when the file is new.
  /// A symbolic link stays in place and its target is replaced; an existing
  /// file that is not a regular one is refused with 75.
  virtual void ReplaceWhole(std::string_view path, std::string_view bytes, unsigned mode,
                            ModeRule rule) = 0;
  /// Writes `bytes` at `offset` of an existing file in place, never truncating
  /// it; with RangeLock::kHeld the written range is locked meanwhile.
  virtual void WriteAt(std::string_view path, uint64_t offset, std::string_view bytes,
                       RangeLock lock) = 0;
  /// Puts the new file `path` holding `bytes` in place whole: written under a
  /// temporary name beside it, with `mode`, flushed to disk and linked in, so
  /// no reader sees a part and no file is ever replaced (58 when the name is
  /// taken). A missing directory of it is made with `dir_mode`. A failure
  /// leaves no file behind.
  virtual void CreateNew(std::string_view path, std::string_view bytes, unsigned mode,
                         unsigned dir_mode) = 0;
  /// CreateNew that keeps the temporary name (locked) as well until
  /// DropTemporary, and returns it: a start that finds it with the file in
  /// place (Leftover::linked) knows that its writer ended before what was to
  /// follow the file.
  virtual std::string CreateNewMarked(std::string_view path, std::string_view bytes, unsigned mode,
                                      unsigned dir_mode) = 0;
  /// Removes a temporary name CreateNewMarked kept, and lets go of its lock.
  virtual void DropTemporary(std::string_view temp) = 0;
  /// Writes the new file as CreateNew does but leaves it under its temporary
  /// name (".NAME.XXXXXX", a leftover to SweepLeftovers), locked as a file
  /// being written is until LetGoOfTemporaries; returns the temporary's path.
  virtual std::string CreateTemporary(std::string_view path, std::string_view bytes, unsigned mode,
                                      unsigned dir_mode) = 0;
  /// Lets go of the locks on the files CreateTemporary wrote, for a sweep to settle.
  virtual void LetGoOfTemporaries() = 0;
};

/// The files that decide where card data goes and the folder it goes into,
/// read and readied by stricter rules than other files, and the leftovers
/// that killed writers left there.
class SealedFolder {
 public:
  virtual ~SealedFolder() = default;

  /// The whole of a file that decides where card data may go (the sysop's
  /// recipients), or nullopt when there is no such file. Every other failure
  /// throws: a link that loops or leads nowhere, a folder this account cannot
  /// search, 75 unless it is a regular file, and 70 when another account owns
  /// it or its group or others may write to it. With Spelling::kAsGiven the
  /// file's own name is taken only as spelled (its folders still in any case).
  virtual std::optional<std::string> ReadGuarded(std::string_view path, Spelling spelling) = 0;
  /// Readies the folder `path` that card data goes into, by the rules of
  /// ReadGuarded: made with `mode` when there is none; refused with 76 unless
  /// it is a directory, and with 70 when another account owns it, when this
  /// account cannot write in it, or when it is a symbolic link into a folder
  /// that every account may write (/tmp, sticky or not: others could replace
  /// it). A mode wider than `mode` is narrowed to it. With FolderVisit::kLookOnly
  /// nothing is made or narrowed, and the report says what would be.
  virtual FolderReport PrepareFolder(std::string_view path, unsigned mode, FolderVisit visit) = 0;
  /// Shows `settle` each leftover of a file in the folder `dir` whose meant
  /// name `mine` accepts (none when the folder is not there) and does what it
  /// answers: kLinkInPlace links it in under its meant name, never replacing
  /// a file; kRemove removes the temporary name only. Leftovers are looked
  /// for in the folder's kTemporariesFolder; `dir` itself is read only while
  /// that is missing (older doors wrote their temporaries beside the files),
  /// after which it is made, so a start reads `dir` whole at most once ever.
  /// A leftover whose writer is still at work (it holds a lock on it) is
  /// passed over; the one shown stays locked until it is settled, so two
  /// doors starting at once never both take it. With FolderVisit::kLookOnly both places
  /// are looked in, and none is made, locked or changed, whatever `settle`
  /// answers.
  virtual void SweepLeftovers(std::string_view dir,
                              const std::function<bool(std::string_view meant)>& mine,
                              const std::function<LeftoverFate(const Leftover&)>& settle,
                              FolderVisit visit) = 0;
};

/// All three, as the door's run holds them; a user takes the narrowest part
/// it needs.
class FileService : public FileReader, public CardFileWriter, public SealedFolder {
 public:
  ~FileService() override = default;
};

}  // namespace gatewright
