// DOS paths on a Linux file system. `\` and `/` both separate; a leading drive
// letter "X:" stands for the directory in GATEWRIGHT_DRIVE_X, or is dropped
// when that is not set. The names are then found one by one: the exact name
// wins, else the one entry of that directory that matches ignoring case
// (drop-file paths arrive upper-cased, Linux names are case-sensitive); two or
// more such entries count as none, since picking one would be a guess.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace tallimar {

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
  /// The names in `dir` ("" the current directory); `err` gets the errno of
  /// a folder that cannot be read, and the names are then empty.
  const std::vector<std::string>& Names(const std::string& dir, int& err);
  /// How many folders have been read.
  size_t Reads() const { return reads_; }

 private:
  struct Listing {
    int err = 0;
    std::vector<std::string> names;
    bool settled = false;  ///< the folder's time was over a second old when read
    long long seconds = 0, nanoseconds = 0, inode = 0;
  };
  std::map<std::string, Listing> folders_;
  size_t reads_ = 0;
};

/// Finds the path's names one by one on the file system; with `listings`
/// each folder searched for another spelling is read at most once.
PathLookup LookupDosPath(const DosPath& path, FolderListings* listings = nullptr);

/// `dir` joined with `name`; "" stands for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace tallimar
