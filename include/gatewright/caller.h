// The caller record: what the drop file says about the caller and the call
// (d.rec), and what is written back to it at the end.
#pragma once

#include "gatewright/names.h"
#include "dropfile/caller_record.h"
