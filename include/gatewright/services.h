// The services a door runs on, each an interface that a test replaces with
// a fake (gatewright/testing.h): the clock, the files (with their locked
// appends), the environment, the caller's line, the console's keys and
// terminal, the waiter, the shell and the command starter; and the debug log
// a door writes its own lines to (`d.log`).
#pragma once

#include "gatewright/names.h"
#include "comm/serial_kit.h"
#include "console/console_screen.h"
#include "console/keyboard.h"
#include "platform/clock.h"
#include "platform/command_starter.h"
#include "platform/debug_log.h"
#include "platform/environment.h"
#include "platform/file_service.h"
#include "platform/lock_wait.h"
#include "platform/shell_runner.h"
#include "platform/waiter.h"
