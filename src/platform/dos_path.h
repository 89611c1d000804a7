// DOS paths on a Linux file system. `\` and `/` both separate; a leading drive
// letter "X:" stands for the directory in GATEWRIGHT_DRIVE_X, or is dropped
// when that is not set. The names are then found one by one: the exact name
// wins, else the one entry of that directory that matches ignoring case
// (drop-file paths arrive upper-cased, Linux names are case-sensitive); two or
// more such entries count as none, since picking one would be a guess.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace gatewright {

/// A path taken apart: where it starts and the names below that.
struct DosPath {
  std::string base;  ///< "/", a drive's directory, or "" for the current directory.
  std::vector<std::string> names;
  bool empty_text = false;  ///< The path text was empty: no file at all.
};

/// Splits `path`, mapping its drive letter through the environment.
DosPath ParseDosPath(std::string_view path, const Environment& env);

/// Where a path's names led.
struct PathLookup {
  /// 0 when everything was found; ENOENT when only the last name is missing
  /// (`path` is then its given spelling in the found directory); ENOTDIR when
  /// a directory on the way is missing or not a directory; another errno when
  /// the file system refused (EACCES, ENAMETOOLONG, ELOOP, EIO, EINVAL for an
  /// empty path).
  int error = 0;
  std::string path;
};

/// The names of folders read while looking for other spellings, each folder
/// read once while it stays as it was: a folder of many files (sealed
/// records, a busy board's node files) costs one read per run, not one per
/// name looked for. A folder changed since its listing (its modification
/// time moved), or changed within a second of it (a change in the same tick
/// of the file system's clock would not move the time), is read again.
class FolderListings {
 public:
  /// The one name in `dir` ("" the current directory) equal to `name`
  /// ignoring case; nullopt for none or several. `err` gets the errno of a
  /// folder that cannot be read.
  std::optional<std::string> SingleMatch(const std::string& dir, const std::string& name,
                                         int& err);
  /// Reads `dir` whole, showing `visit` each name, and keeps what later
  /// matches need of it, so a sweep and the lookups after it read it once.
  void Read(const std::string& dir, const std::function<void(const std::string&)>& visit,
            int& err);
  /// How many times a folder has been read.
  size_t Reads() const { return reads_; }

 private:
  // Of each name only a hash of its folded form is kept (8 bytes, not the
  // name), so 100,000 files cost little memory; a name whose hash is there
  // is looked for in the folder itself, once, and its answer kept.
  struct Listing {
    int err = 0;
    std::vector<uint64_t> folded;  // sorted
    std::map<std::string, std::optional<std::string>> answers;
    bool settled = false;  // the folder's time was over a second old when read
    long long seconds = 0, nanoseconds = 0, inode = 0;
  };
  /// The folder's listing, read again when it is not known to be as it was.
  Listing& Current(const std::string& dir, const std::function<void(const std::string&)>* visit);
  std::map<std::string, Listing> folders_;
  size_t reads_ = 0;
};

/// How the last name of a path is found: as every other, or only as spelled.
enum class LastName { kAnyCase, kExact };

/// Finds the path's names one by one on the file system; with `listings`
/// each folder searched for another spelling is read at most once. With
/// LastName::kExact a missing last name is not looked for in other spellings,
/// so its folder is not read.
PathLookup LookupDosPath(const DosPath& path, FolderListings* listings = nullptr,
                         LastName last_name = LastName::kAnyCase);

/// `dir` joined with `name`; "" stands for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace gatewright
