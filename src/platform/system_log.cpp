#include "platform/system_log.h"

#include <syslog.h>

#include <string>

namespace tallimar {

namespace {
bool g_open = false;
}  // namespace

void OpenSystemLog() {
  // The log's socket is made at the first error, so a door that runs
  // cleanly holds no descriptor for it.
  openlog("tallimar", LOG_PID, LOG_USER);
  g_open = true;
}

void SystemLogError(std::string_view message) {
  if (!g_open) return;
  // Control bytes would let a file's text forge or garble journal lines.
  std::string text;
  for (unsigned char c : message) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    } else {
      text += char(c);
    }
  }
  syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace tallimar
