// The end of a run whose drop file a reader reported it cannot start from.
#pragma once

#include "door.h"
#include "dropfile/getsys_check.h"

namespace gatewright {

/// Tells the caller, shows the sysop why on the local screen, pauses and
/// ends the program with exit code 1: a missing drop file as error 53 at the
/// reader's location (with its GATEWR.ERR line), a short PCBOARD.SYS with
/// its own text and report.
[[noreturn]] void EndForDropFileFault(Door& d, const DropFileFault& fault);

}  // namespace gatewright
