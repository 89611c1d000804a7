// A scratch directory under /tmp for tests against the real file system, and
// a way to run a piece of a test in a forked child (with a file-size limit,
// or as an unprivileged user, which a test run as root needs to show
// permission failures).
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace tallimar {

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/tallimar-test-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
    // Searchable by the unprivileged user of RunInChild.
    if (!path_.empty()) chmod(path_.c_str(), 0755);
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    nftw(path_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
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
  /// Permission bits of a file, or -1.
  int Mode(const std::string& name) const {
    struct stat st {};
    if (stat((*this / name).c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
  }

 private:
  static int Remove(const char* p, const struct stat*, int, struct FTW*) {
    // Directories a test made unwritable still have to go.
    chmod(p, 0700);
    return remove(p);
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

}  // namespace tallimar
