// Errors: DosError, what every failed operation throws (an error number, a
// location, what failed), its numbers by name, and DoorError, the fatal end
// that reports one.
#pragma once

#include "gatewright/names.h"
#include "display/DISPLAY.h"
#include "text/dos_error.h"
#include "text/dos_error_codes.h"
