// The sysop's report of a fatal error, in the two forms it goes out in. The
// whole report, with full paths, goes where only the sysop reads (the
// console, the debug log, the system log); standard error gets a form with
// no absolute path, since some boards relay a door's standard error to the
// caller as well as to their log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door.h"

namespace gatewright {

/// What names a file that lies outside the door's directory, for the short form.
struct PathNamer {
  std::string baseName;  // matched without regard to case
  std::string namedBy;   // "line 1 of tallimar.cfg"
};

/// `text` with every absolute path in it (Linux or DOS form) shortened: a
/// file inside `doorDir` by its name relative to it, any other by its base
/// name followed by what names it, when a namer knows its base name.
std::string WithoutAbsolutePaths(std::string_view text, std::string_view doorDir,
                                 const std::vector<PathNamer>& namers);
/// `text` with every absolute path in it kept whole and followed by what
/// names it, where a namer knows its base name: the form of the error log,
/// which only the sysop reads.
std::string NamedPaths(std::string_view text, const std::vector<PathNamer>& namers);
/// The namers this door knows: the drop file (line 1 of the configuration
/// file) and the configuration file (the command line).
std::vector<PathNamer> KnownNamers(const Door& d);
/// The configuration file as the short form names it.
std::string ConfigShownName(const Door& d);

/// Sends one fatal error's report out: `full` to the debug log and the
/// system log (with the node number), its short form to standard error
/// (which stays silent when it is the caller's line). The one place the
/// report line leaves the door.
void SendFatalReport(Door& d, const std::string& full);

}  // namespace gatewright
