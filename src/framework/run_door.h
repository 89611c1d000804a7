// The one call that runs a door: the Linux services wired into one Door,
// the door's own dialogue run on it, and the run ended the framework's way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door.h"

namespace gatewright {

/// A door's own part of a run: called once the services are wired, before
/// start-up (the door names itself and calls StartDoor). Returning from it
/// leaves as ExitDoor(d, "N") does.
using DoorMain = std::function<void(Door& d)>;

/// Runs a door: the clock, environment and files; the console (a terminal,
/// or in a remote run without one the console socket); the caller's line
/// (standard input and output, a serial device, an inherited socket of
/// DOOR32.SYS, TCP) with the check that an inherited descriptor can carry a
/// call; the signals, job control and the shell for the sysop's key; the
/// caller's character set; the wait for file locks other processes hold;
/// then `door_main` through RunToEnd. Returns the program's exit code.
/// `args` are the words after the program's name (CONFIG [LOCAL] [/FD]).
int RunDoor(const std::vector<std::string>& args, const DoorMain& door_main);
/// The same from main's arguments; with no word after the program's name it
/// prints the usage line and returns 2. The program's name (ProgramName) is
/// taken from argv[0] unless the door set one.
int RunDoor(int argc, char** argv, const DoorMain& door_main);

}  // namespace gatewright
