// DOS paths on a Linux file system. `\` and `/` both separate; a leading drive
// letter "X:" stands for the directory in GATEWRIGHT_DRIVE_X, or is dropped
// when that is not set. The names are then found one by one: the exact name
// wins, else the one entry of that directory that matches ignoring case
// (drop-file paths arrive upper-cased, Linux names are case-sensitive); two or
// more such entries count as none, since picking one would be a guess.
#pragma once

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

/// Finds the path's names one by one on the file system.
PathLookup LookupDosPath(const DosPath& path);

/// `dir` joined with `name`; "" stands for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace tallimar
