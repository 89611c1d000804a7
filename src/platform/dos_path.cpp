#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <time.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace tallimar {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

/// The one name of `names` equal to `name` ignoring case; nullopt for none or several.
std::optional<std::string> SingleMatch(const std::vector<std::string>& names,
                                       const std::string& name) {
  std::optional<std::string> found;
  for (const std::string& n : names) {
    if (!SameIgnoringCase(n, name)) continue;
    if (found) return std::nullopt;
    found = n;
  }
  return found;
}

std::vector<std::string> ReadFolder(const std::string& dir, int& err) {
  err = 0;
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) {
    err = errno;
    return names;
  }
  while (const dirent* e = readdir(d.get())) names.emplace_back(e->d_name);
  return names;
}

}  // namespace

const std::vector<std::string>& FolderListings::Names(const std::string& dir, int& err) {
  Listing& l = folders_[dir];
  struct stat st {};
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
    err = errno;
    l = Listing{err, {}, false, 0, 0, 0};
    return l.names;
  }
  if (l.settled && l.seconds == st.st_mtim.tv_sec && l.nanoseconds == st.st_mtim.tv_nsec &&
      l.inode == static_cast<long long>(st.st_ino)) {
    err = l.err;
    return l.names;
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  ++reads_;
  l.names = ReadFolder(dir, l.err);
  l.seconds = st.st_mtim.tv_sec;
  l.nanoseconds = st.st_mtim.tv_nsec;
  l.inode = static_cast<long long>(st.st_ino);
  l.settled = now.tv_sec - st.st_mtim.tv_sec > 1;
  err = l.err;
  return l.names;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

DosPath ParseDosPath(std::string_view path, const Environment& env) {
  DosPath out;
  out.empty_text = path.empty();
  std::string_view rest = path;
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == ':') {
    std::string var = "GATEWRIGHT_DRIVE_";
    var += Upper(rest[0]);
    auto dir = env.Get(var);
    rest.remove_prefix(2);
    // A mapped drive holds the whole DOS tree of that letter, so "C:\PCB" and
    // "C:PCB" both lie inside it; an unmapped drive leaves the path as written.
    if (dir && !dir->empty()) out.base = *dir;
  }
  if (out.base.empty() && !rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
    out.base.push_back('/');
  std::string name;
  auto flush = [&] {
    if (!name.empty() && name != ".") out.names.push_back(name);
    name.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      name += c;
    }
  }
  flush();
  return out;
}

namespace {

// One name of the path below `cur`: the name itself, else the one entry that
// matches it without regard to case. Moves `cur` on to it and gives nothing,
// or gives the failure; a name short of the last must be a folder.
std::optional<PathLookup> StepInto(std::string& cur, const std::string& name, bool last,
                                   FolderListings* listings) {
  std::string exact = JoinPath(cur, name);
  struct stat st {};
  if (stat(exact.c_str(), &st) == 0) {
    if (!last && !S_ISDIR(st.st_mode)) return PathLookup{ENOTDIR, exact};
    cur = exact;
    return std::nullopt;
  }
  int err = errno;
  if (err == ENOTDIR) return PathLookup{ENOTDIR, exact};
  if (err != ENOENT) return PathLookup{err, exact};
  int dir_err = 0;
  std::optional<std::string> match;
  if (listings) {
    match = SingleMatch(listings->Names(cur, dir_err), name);
  } else {
    match = SingleMatch(ReadFolder(cur, dir_err), name);
  }
  if (dir_err == ENOENT || dir_err == ENOTDIR) return PathLookup{ENOTDIR, exact};
  if (dir_err != 0) return PathLookup{dir_err, exact};
  if (!match) return PathLookup{last ? ENOENT : ENOTDIR, exact};
  std::string found = JoinPath(cur, *match);
  // A listing read earlier in the run may name a file removed since.
  if (lstat(found.c_str(), &st) != 0) return PathLookup{last ? ENOENT : ENOTDIR, exact};
  if (!last) {
    if (stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PathLookup{ENOTDIR, found};
  }
  cur = found;
  return std::nullopt;
}

}  // namespace

PathLookup LookupDosPath(const DosPath& path, FolderListings* listings) {
  if (path.empty_text) return {EINVAL, ""};
  std::string cur = path.base;
  if (path.names.empty()) return {0, cur.empty() ? "." : cur};
  for (size_t i = 0; i < path.names.size(); ++i) {
    const bool last = i + 1 == path.names.size();
    if (auto failed = StepInto(cur, path.names[i], last, listings)) return *failed;
  }
  return {0, cur};
}

}  // namespace tallimar
