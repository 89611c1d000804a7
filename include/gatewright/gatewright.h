// Everything a door includes, in one header (gatewright/testing.h apart).
#pragma once

#include "gatewright/caller.h"
#include "gatewright/errors.h"
#include "gatewright/input.h"
#include "gatewright/output.h"
#include "gatewright/run.h"
#include "gatewright/services.h"
#include "gatewright/version.h"
