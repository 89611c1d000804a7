// The run and its end: RunDoor wires a door and runs its main; StartDoor
// reads the command line, the configuration and the drop file; ExitDoor
// writes the drop file back and ends; DoorEnd is every run's end.
#pragma once

#include "gatewright/names.h"
#include "door.h"
#include "door_end.h"
#include "framework/exit.h"
#include "framework/run_door.h"
#include "framework/startup.h"
#include "platform/program_name.h"
