// A door under test: TestDoor, a Door on fakes that record what happened
// (every byte sent to the caller, the files written, the console's screen)
// and play scripted keys, hang-ups and failures; time moves only when a
// test or a wait moves the fake clock.
#pragma once

#include "gatewright/names.h"
#include "fakes/test_door.h"
