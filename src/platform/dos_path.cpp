#include "platform/dos_path.h"
#include "platform/settings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <time.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace gatewright {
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

// FNV-1a of the name with its letters folded to lower case.
uint64_t FoldedHash(std::string_view name) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(Lower(c));
    h *= 1099511628211ULL;
  }
  return h;
}

// Shows `visit` each name of `dir`; the errno when it cannot be read, else 0.
int EachName(const std::string& dir, const std::function<void(const std::string&)>& visit) {
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return errno;
  while (const dirent* e = readdir(d.get())) visit(e->d_name);
  return 0;
}

// The one name of `dir` equal to `name` ignoring case; nullopt for none or several.
std::optional<std::string> ReadMatch(const std::string& dir, const std::string& name, int& err) {
  std::optional<std::string> found;
  bool several = false;
  err = EachName(dir, [&](const std::string& n) {
    if (!SameIgnoringCase(n, name)) return;
    several = several || found.has_value();
    found = n;
  });
  if (several) return std::nullopt;
  return found;
}

}  // namespace

FolderListings::Listing& FolderListings::Current(
    const std::string& dir, const std::function<void(const std::string&)>* visit) {
  Listing& l = folders_[dir];
  struct stat st {};
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
    l = Listing{};
    l.err = errno;
    return l;
  }
  if (!visit && l.settled && l.seconds == st.st_mtim.tv_sec &&
      l.nanoseconds == st.st_mtim.tv_nsec && l.inode == static_cast<long long>(st.st_ino)) {
    return l;
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  ++reads_;
  l = Listing{};
  l.err = EachName(dir, [&](const std::string& n) {
    l.folded.push_back(FoldedHash(n));
    if (visit) (*visit)(n);
  });
  std::sort(l.folded.begin(), l.folded.end());
  l.folded.shrink_to_fit();
  l.seconds = st.st_mtim.tv_sec;
  l.nanoseconds = st.st_mtim.tv_nsec;
  l.inode = static_cast<long long>(st.st_ino);
  l.settled = now.tv_sec - st.st_mtim.tv_sec > 1;
  return l;
}

void FolderListings::Read(const std::string& dir,
                          const std::function<void(const std::string&)>& visit, int& err) {
  err = Current(dir, &visit).err;
}

std::optional<std::string> FolderListings::SingleMatch(const std::string& dir,
                                                       const std::string& name, int& err) {
  Listing& l = Current(dir, nullptr);
  err = l.err;
  if (err != 0) return std::nullopt;
  if (!std::binary_search(l.folded.begin(), l.folded.end(), FoldedHash(name))) {
    return std::nullopt;
  }
  std::string folded = name;
  for (char& c : folded) c = Lower(c);
  auto known = l.answers.find(folded);
  if (known != l.answers.end()) return known->second;
  ++reads_;
  std::optional<std::string> found = ReadMatch(dir, name, err);
  if (err == 0) l.answers[folded] = found;
  return found;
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
    auto dir = env.Get(kDriveSetting.Variable(std::string(1, Upper(rest[0]))));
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

// The one entry of `cur` that matches `name` without regard to case, for
// StepInto: moves `cur` on to it and gives nothing, or gives the failure.
std::optional<PathLookup> StepIntoOtherSpelling(std::string& cur, const std::string& name,
                                                bool last, FolderListings* listings,
                                                const std::string& exact) {
  int dir_err = 0;
  std::optional<std::string> match =
      listings ? listings->SingleMatch(cur, name, dir_err) : ReadMatch(cur, name, dir_err);
  if (dir_err == ENOENT || dir_err == ENOTDIR) return PathLookup{ENOTDIR, exact};
  if (dir_err != 0) return PathLookup{dir_err, exact};
  if (!match) return PathLookup{last ? ENOENT : ENOTDIR, exact};
  std::string found = JoinPath(cur, *match);
  struct stat st {};
  // A listing read earlier in the run may name a file removed since.
  if (lstat(found.c_str(), &st) != 0) return PathLookup{last ? ENOENT : ENOTDIR, exact};
  if (!last) {
    if (stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PathLookup{ENOTDIR, found};
  }
  cur = found;
  return std::nullopt;
}

// One name of the path below `cur`: the name itself, else the one entry that
// matches it without regard to case. Moves `cur` on to it and gives nothing,
// or gives the failure; a name short of the last must be a folder.
std::optional<PathLookup> StepInto(std::string& cur, const std::string& name, bool last,
                                   FolderListings* listings, LastName last_name) {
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
  if (last && last_name == LastName::kExact) {
    // The folder must still be there for the name to be only missing.
    if (stat(cur.empty() ? "." : cur.c_str(), &st) != 0) return PathLookup{ENOTDIR, exact};
    return PathLookup{ENOENT, exact};
  }
  return StepIntoOtherSpelling(cur, name, last, listings, exact);
}

}  // namespace

PathLookup LookupDosPath(const DosPath& path, FolderListings* listings, LastName last_name) {
  if (path.empty_text) return {EINVAL, ""};
  std::string cur = path.base;
  if (path.names.empty()) return {0, cur.empty() ? "." : cur};
  for (size_t i = 0; i < path.names.size(); ++i) {
    const bool last = i + 1 == path.names.size();
    if (auto failed = StepInto(cur, path.names[i], last, listings, last_name)) return *failed;
  }
  return {0, cur};
}

}  // namespace gatewright
