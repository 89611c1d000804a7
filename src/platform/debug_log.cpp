#include "platform/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fd_write.h"
#include "platform/settings.h"

namespace gatewright {

DebugLog::~DebugLog() {
  Close();
}

const DebugLog& DebugLog::Off() noexcept {
  static const DebugLog off;
  return off;
}

void DebugLog::Open(const Environment& env) {
  Close();
  auto path = env.Get(kDebugLogSetting.name);
  if (!path || path->empty()) return;
  int fd;
  do {
    fd = ::open(path->c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  // A pipe or a device named by mistake would hold the door in a write; an
  // older log with a wider mode is kept to its owner like a new one.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  if ((st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
}

void DebugLog::Adopt(int fd) {
  if (fd == fd_) return;
  Close();
  if (fcntl(fd, F_GETFD) < 0) return;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
}

void DebugLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

void DebugLog::Write(std::string_view message) const {
  if (fd_ < 0) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t {};
  localtime_r(&ts.tv_sec, &t);
  char stamp[128];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d:%02d:%02d.%03d [%d] ", t.tm_mon + 1,
                t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(ts.tv_nsec / 1000000), static_cast<int>(getpid()));
  std::string line = stamp + EscapeForLog(message) + "\n";
  // One write per line, so lines of several nodes appending at once never mix.
  WriteAll(fd_, line);
}

}  // namespace gatewright
