#include "platform/posix_file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gatewright {

FileFacts PosixFileProbe::Probe(const std::string& path) {
  FileFacts f;
  const char* p = path.empty() ? "." : path.c_str();
  struct stat st {};
  if (lstat(p, &st) != 0) return f;
  f.exists = true;
  f.link = S_ISLNK(st.st_mode);
  if (f.link && stat(p, &st) != 0) return f;
  f.regular = S_ISREG(st.st_mode);
  f.directory = S_ISDIR(st.st_mode);
  f.mode = st.st_mode & 07777;
  f.owner = st.st_uid;
  // The effective ids decide, as they do for the door's own opens (root
  // passes every permission bit but not a read-only file system).
  f.readable = faccessat(AT_FDCWD, p, R_OK, AT_EACCESS) == 0;
  f.writable = faccessat(AT_FDCWD, p, W_OK | (f.directory ? X_OK : 0), AT_EACCESS) == 0;
  return f;
}

}  // namespace gatewright
