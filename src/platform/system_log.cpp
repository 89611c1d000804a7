#include "platform/system_log.h"

#include <syslog.h>

#include <string>

#include "platform/program_name.h"
#include "text/visible_text.h"

namespace gatewright {

namespace {
bool g_open = false;
}  // namespace

void OpenSystemLog() {
  // The log's socket is made at the first error, so a door that runs
  // cleanly holds no descriptor for it.
  // openlog keeps the pointer: the name's storage lives as long as the process.
  openlog(ProgramName().c_str(), LOG_PID, LOG_USER);
  g_open = true;
}

void SystemLogError(std::string_view message) {
  if (!g_open) return;
  // Control bytes would let a file's text forge or garble journal lines;
  // the journal holds UTF-8 text.
  const std::string text = VisibleText(message, OutputCharset::kUtf8);
  syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace gatewright
