// Door start-up: the command line, the framework lines of the configuration
// file, the drop file, local mode, the status line and the caller's port.
#pragma once

#include <optional>
#include <string>

#include "door.h"

namespace gatewright {

/// The framework's entry; leaves the configuration file open for the door's settings.
void StartDoor(Door& d);
/// Asks the caller's terminal for its cursor position; AnsiOn := -1 on an
/// answer. A terminal that answered is then asked whether it is UTF-8
/// (GATEWRIGHT_CHARSET may say so instead), and the caller's kit told.
void DetectAnsi(Door& d);
/// The character set of a terminal that was shown the probe's glyph from
/// column 1: one column on is UTF-8; three (each byte a CP437 glyph), any
/// other column or no report is CP437.
CallerCharset CharsetFromProbe(std::optional<int> column);
/// The next line of the open configuration file: DosError 52 when none is
/// open, 62 past its end.
std::string ReadConfigLine(Door& d);
/// Closes the configuration file.
void CloseConfig(Door& d);
/// The drop-file path of a first configuration line: blanks trimmed, upper
/// case, then each BBS token replaced once by its variable (removed when unset).
std::string ExpandDropFilePath(Door& d, std::string line);
/// The speed start-up asks of a serial device: the drop file's port (DTE)
/// rate, 0 (keep the line's) where the file gives none as a whole number.
int32_t PortRate(const CallerRecord& r);
/// The environment variables whose %NAME% tokens line 1 may hold.
inline constexpr const char* kDropPathTokens[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

}  // namespace gatewright
