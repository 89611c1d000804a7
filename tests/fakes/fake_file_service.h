// Files in memory, keyed by path with "\" turned into "/" and a drive letter
// dropped. A name is found exactly, else by its single case-insensitive match.
// Any path can be told to fail its reads or writes with an error number.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/file_service.h"
#include "text/dos_error.h"

namespace gatewright {

class FakeFileService : public FileService {
 public:
  struct Entry {
    std::string data;
    unsigned mode = 0644;
    bool foreign = false;  // owned by another account
  };
  std::map<std::string, Entry> files;
  std::map<std::string, int> read_errors;   // path -> error number
  std::map<std::string, int> write_errors;  // path -> error number
  /// path -> largest size an append may leave (a file-size limit): error 61 beyond it
  std::map<std::string, size_t> size_limits;
  std::vector<std::string> log;             // "read X", "append X", "replace X", "write X"

  void Put(const std::string& path, std::string data, unsigned mode = 0644) {
    files[Normal(path)] = Entry{std::move(data), mode};
  }
  /// The data of an existing file, "" when there is none.
  std::string Data(const std::string& path) {
    auto r = Resolve(path);
    return r ? files[*r].data : std::string();
  }
  bool Has(const std::string& path) { return Resolve(path).has_value(); }

  std::optional<std::string> Resolve(std::string_view path) override {
    std::string p = Normal(path);
    if (files.count(p)) return p;
    std::optional<std::string> found;
    for (auto& [name, e] : files) {
      if (Lower(name) == Lower(p)) {
        if (found) return std::nullopt;  // several matches count as none
        found = name;
      }
    }
    return found;
  }
  std::string ResolveForWrite(std::string_view path) override {
    auto r = Resolve(path);
    return r ? *r : Normal(path);
  }
  bool Exists(std::string_view path) override {
    auto r = Resolve(path);
    return r && !read_errors.count(*r);
  }
  std::string ReadAll(std::string_view path) override { return Get(path, "read").data; }
  std::string ReadAt(std::string_view path, uint64_t offset, size_t length) override {
    const std::string& d = Get(path, "read").data;
    if (offset >= d.size()) return "";
    return d.substr(offset, length);
  }
  uint64_t Size(std::string_view path) override { return Get(path, "stat").data.size(); }
  void AppendLocked(std::string_view path, std::string_view bytes, unsigned create_mode,
                    Narrowing narrowing) override {
    std::string p = Writable(path, "append");
    auto it = files.find(p);
    if (auto limit = size_limits.find(p); limit != size_limits.end() &&
        (it == files.end() ? 0 : it->second.data.size()) + bytes.size() > limit->second) {
      throw DosError{61, 0, "write " + p};
    }
    if (it == files.end()) {
      files[p] = Entry{std::string(bytes), create_mode};
    } else {
      it->second.data.append(bytes);
      if (narrowing == Narrowing::kToCreateMode) it->second.mode &= create_mode;
    }
  }
  void ReplaceWhole(std::string_view path, std::string_view bytes, unsigned mode,
                    ModeRule rule) override {
    std::string p = Writable(path, "replace");
    auto it = files.find(p);
    unsigned m = (it == files.end() || rule == ModeRule::kForce) ? mode : it->second.mode;
    files[p] = Entry{std::string(bytes), m};
  }
  void RewriteLocked(std::string_view path,
                     const std::function<std::string(const std::string&)>& change) override {
    Entry& e = Get(path, "rewrite");
    std::string text = change(e.data);
    if (auto err = write_errors.find(*Resolve(path)); err != write_errors.end()) {
      throw DosError{err->second, 0, std::string(path)};
    }
    e.data = std::move(text);
  }
  void RewriteLockedInPieces(std::string_view path,
                             const std::function<bool(Rewrite&)>& change) override {
    Entry& e = Get(path, "rewrite");
    std::string text;
    Rewrite rw;
    rw.size = e.data.size();
    rw.read = [&](uint64_t offset, size_t length) {
      return offset >= e.data.size() ? std::string() : e.data.substr(offset, length);
    };
    rw.write = [&](std::string_view bytes) { text += bytes; };
    if (!change(rw)) return;
    if (auto err = write_errors.find(*Resolve(path)); err != write_errors.end()) {
      throw DosError{err->second, 0, std::string(path)};
    }
    e.data = std::move(text);
  }
  void ReplaceLocked(std::string_view path, std::string_view bytes, unsigned mode) override {
    ReplaceWhole(path, bytes, mode, ModeRule::kForce);
  }
  void WriteAt(std::string_view path, uint64_t offset, std::string_view bytes, RangeLock) override {
    std::string p = Writable(path, "write");
    auto it = files.find(p);
    if (it == files.end()) throw DosError{53, 0, "no such file " + p};
    std::string& d = it->second.data;
    // As on disk: a fixed-record file is written in place and never extended.
    if (offset > d.size() || bytes.size() > d.size() - offset) {
      throw DosError{63, 0, "record past the end of " + p};
    }
    d.replace(offset, bytes.size(), bytes);
  }

  /// As on disk: another account's file is `foreign`; group- or
  /// other-writable modes are refused like it.
  std::optional<std::string> ReadGuarded(std::string_view path, Spelling spelling) override {
    if (!Resolve(path)) return std::nullopt;
    if (spelling == Spelling::kAsGiven && !files.count(Normal(path))) return std::nullopt;
    Entry& e = Get(path, "read");
    if (e.foreign || (e.mode & 022) != 0) {
      throw DosError{70, 0, std::string(path) + " is open to others", "read " + std::string(path)};
    }
    return e.data;
  }
  /// A failure set for the file's directory fails every new file in it.
  void CreateNew(std::string_view path, std::string_view bytes, unsigned mode, unsigned) override {
    std::string p = Writable(path, "create");
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
      if (auto e = write_errors.find(p.substr(0, slash)); e != write_errors.end()) {
        throw DosError{e->second, 0, p};
      }
    }
    if (files.count(p)) throw DosError{58, 0, p + " is taken"};
    files[p] = Entry{std::string(bytes), mode};
  }

  /// The kept name is the file's own followed by ".marked"; `dropped` lists those let go.
  std::string CreateNewMarked(std::string_view path, std::string_view bytes, unsigned mode,
                              unsigned dir_mode) override {
    CreateNew(path, bytes, mode, dir_mode);
    return Normal(path) + ".marked";
  }
  void DropTemporary(std::string_view temp) override { dropped.emplace_back(temp); }
  std::vector<std::string> dropped;

  std::string CreateTemporary(std::string_view path, std::string_view bytes, unsigned mode,
                              unsigned dir_mode) override {
    std::string p = Normal(path);
    const size_t slash = p.rfind('/');
    const std::string n = std::to_string(++temporaries_made);
    const std::string temp = (slash == std::string::npos ? "" : p.substr(0, slash + 1)) + "." +
                             p.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                             std::string(6 - std::min<size_t>(n.size(), 6), '0') + n;
    CreateNew(temp, bytes, mode, dir_mode);
    return temp;
  }
  void LetGoOfTemporaries() override {}
  int temporaries_made = 0;

  /// A failure set for the folder's own path refuses it.
  FolderReport PrepareFolder(std::string_view path, unsigned, FolderVisit) override {
    Writable(path, "prepare");
    return {};
  }

  /// Every file of the folder named ".NAME.XXXXXX" is a leftover, as old as `leftover_age`.
  int64_t leftover_age = 3600;
  void SweepLeftovers(std::string_view dir, const std::function<bool(std::string_view)>& mine,
                      const std::function<LeftoverFate(const Leftover&)>& settle,
                      FolderVisit visit) override {
    const std::string folder = Normal(dir) == "." ? "" : Normal(dir) + "/";
    std::vector<std::string> names;
    for (const auto& [path, e] : files) {
      if (!path.starts_with(folder) || path.find('/', folder.size()) != std::string::npos) continue;
      std::optional<std::string> meant = LeftoverMeantName(path.substr(folder.size()));
      if (meant && mine(*meant)) names.push_back(path);
    }
    for (const std::string& path : names) {
      const std::string meant = folder + *LeftoverMeantName(path.substr(folder.size()));
      const std::string& data = files[path].data;
      // The fake's files have no inodes: one of the same bytes in place is the same file.
      const bool linked = files.count(meant) && files[meant].data == data;
      LeftoverFate fate = settle(Leftover{path, meant, data, leftover_age, data.size(), linked});
      if (visit == FolderVisit::kLookOnly || fate == LeftoverFate::kKeep) continue;
      log.push_back((fate == LeftoverFate::kRemove ? "remove " : "link ") + path);
      if (fate == LeftoverFate::kLinkInPlace) {
        if (files.count(meant)) continue;
        files[meant] = files[path];
      }
      files.erase(path);
    }
  }

  static std::string Normal(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
      p.erase(0, 2);
    }
    return p;
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  Entry& Get(std::string_view path, const char* what) {
    auto r = Resolve(path);
    log.push_back(std::string(what) + " " + std::string(path));
    if (!r) throw DosError{53, 0, "no such file " + std::string(path)};
    if (auto e = read_errors.find(*r); e != read_errors.end()) throw DosError{e->second, 0, *r};
    return files[*r];
  }
  std::string Writable(std::string_view path, const char* what) {
    std::string p = ResolveForWrite(path);
    log.push_back(std::string(what) + " " + p);
    if (auto e = write_errors.find(p); e != write_errors.end()) throw DosError{e->second, 0, p};
    return p;
  }
};

}  // namespace gatewright
