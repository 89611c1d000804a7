// A scratch directory under /tmp for tests against the real file system, and
// a way to run a piece of a test in a forked child (with a file-size limit,
// or as an unprivileged user, which a test run as root needs to show
// permission failures).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gatewright {

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/tallimar-test-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
    // Searchable by the unprivileged user of RunInChild.
    if (!path_.empty()) chmod(path_.c_str(), 0755);
  }
  ~ScratchDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  /// Writes a file (relative name) with the given mode, exactly.
  void Write(const std::string& name, const std::string& data, mode_t mode = 0644) const {
    std::string p = *this / name;
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, data.data(), data.size()) < 0) {
    }
    fchmod(fd, mode);
    close(fd);
  }
  void Mkdir(const std::string& name, mode_t mode = 0755) const {
    std::string p = *this / name;
    mkdir(p.c_str(), mode);
    chmod(p.c_str(), mode);
  }
  /// The file's bytes, or "<missing>".
  std::string Read(const std::string& name) const {
    std::string p = *this / name;
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
  }
  /// Removes the tree at `path` without following a symbolic link anywhere:
  /// only directories of this account inside the tree get their mode changed
  /// (a test may have made them unreadable or unwritable), so a link planted
  /// to a file outside (/dev/null, say) leaves that file as it was.
  static void RemoveTree(const std::string& path) {
    int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 && (errno == EACCES || errno == EPERM)) {
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
        chmod(path.c_str(), 0700);  // a directory, checked without following a link
        dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    if (dir >= 0) {
      struct stat st {};
      // An unwritable directory keeps its entries: it is made writable first.
      if (fstat(dir, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0700) != 0700) {
        fchmod(dir, 0700);
      }
      EmptyDirectory(dir);
      close(dir);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());  // a file or a link: the link itself goes
    }
  }

  /// Permission bits of a file, or -1.
  int Mode(const std::string& name) const {
    struct stat st {};
    if (stat((*this / name).c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
  }

 private:
  // Every entry of the open directory `dir`, found with lstat semantics.
  static void EmptyDirectory(int dir) {
    int again = dup(dir);
    if (again < 0) return;
    DIR* d = fdopendir(again);
    if (d == nullptr) {
      close(again);
      return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    for (const std::string& n : names) {
      struct stat st {};
      if (fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(st.st_mode)) {
        unlinkat(dir, n.c_str(), 0);
        continue;
      }
      int sub = openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 && st.st_uid == geteuid()) {
        // Not a link (lstat said a directory, and O_NOFOLLOW holds to it).
        if (fchmodat(dir, n.c_str(), 0700, 0) == 0) {
          sub = openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
      }
      if (sub >= 0) {
        struct stat own {};
        if (fstat(sub, &own) == 0 && own.st_uid == geteuid() && (own.st_mode & 0700) != 0700) {
          fchmod(sub, 0700);
        }
        EmptyDirectory(sub);
        close(sub);
      }
      unlinkat(dir, n.c_str(), AT_REMOVEDIR);
    }
  }
  std::string path_;
};

/// Exit status for "could not become the unprivileged user".
inline constexpr int kCannotDropPrivileges = 250;

/// Runs `body` in a forked child and gives its result (0..255), or -1 when the
/// child died. With `unprivileged`, a child started as root first becomes
/// uid/gid 65534 (as CI runs as root and root passes every permission check);
/// a child that cannot gives kCannotDropPrivileges.
inline int RunInChild(const std::function<int()>& body, bool unprivileged = false) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
          setresuid(65534, 65534, 65534) != 0) {
        _exit(kCannotDropPrivileges);
      }
    }
    int rc = 255;
    try {
      rc = body();
    } catch (...) {
      rc = 254;  // the child must not run the rest of the test binary
    }
    _exit(rc & 0xff);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gatewright
