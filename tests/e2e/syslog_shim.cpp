// Preloaded into the door by the end-to-end tests where no syslog daemon
// runs: the system log calls are taken over and each message is appended to
// the file that TALLIMAR_SYSLOG_RECORD names, as "ident|facility|priority|message".
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_ident;
int g_facility = 0;

void Record(int priority, const char* format, va_list args) {
  const char* path = std::getenv("TALLIMAR_SYSLOG_RECORD");
  if (!path) return;
  char message[2048];
  std::vsnprintf(message, sizeof message, format, args);
  const int facility = (priority & ~7) != 0 ? (priority & ~7) : g_facility;
  const std::string line = g_ident + "|" + std::to_string(facility) + "|" +
                           std::to_string(priority & 7) + "|" + message + "\n";
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

}  // namespace

extern "C" {

void openlog(const char* ident, int, int facility) {
  g_ident = ident ? ident : "";
  g_facility = facility;
}

void closelog() {}

void vsyslog(int priority, const char* format, va_list args) {
  Record(priority, format, args);
}

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Record(priority, format, args);
  va_end(args);
}

// The fortified forms that a build with _FORTIFY_SOURCE calls instead.
void __vsyslog_chk(int priority, int, const char* format, va_list args) {
  Record(priority, format, args);
}

void __syslog_chk(int priority, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Record(priority, format, args);
  va_end(args);
}

}  // extern "C"
