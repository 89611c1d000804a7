// Output to the caller and the console at once: DisplayText (positional, or
// with a TextStyle), NewLines, ClearScreen, the status line, the colours.
#pragma once

#include "gatewright/names.h"
#include "display/DISPLAY.h"
#include "display/text_style.h"
