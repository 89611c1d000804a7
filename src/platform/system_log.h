// The system log (syslog: facility LOG_USER, ident the door's ProgramName,
// "tallimar" for the order door), for fatal errors only, so
// `journalctl -t tallimar` shows them on every board, also
// where the board keeps no standard error of its doors. Off until main
// opens it: tests and the setup check never write to the machine's log.
#pragma once

#include <string_view>

namespace gatewright {

/// Opens the system log for this process.
void OpenSystemLog();
/// One message at LOG_ERR, control bytes escaped; nothing while the log is not open.
void SystemLogError(std::string_view message);

}  // namespace gatewright
