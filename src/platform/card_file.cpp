#include "platform/card_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gatewright {

std::string FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string CardFileRefusal(const struct stat& st, uid_t euid) {
  if (!S_ISREG(st.st_mode)) return "is " + FileKindText(st.st_mode) + ", not a regular file";
  const unsigned mode = st.st_mode & 07777;
  if (st.st_uid != euid && (mode & 077) != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "has mode %04o and belongs to another account (uid %u)", mode,
                  static_cast<unsigned>(st.st_uid));
    return text;
  }
  return "";
}

std::string CardFileRefusalAt(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return std::string("cannot be examined: ") + std::strerror(errno);
  }
  return CardFileRefusal(st, geteuid());
}

}  // namespace gatewright
