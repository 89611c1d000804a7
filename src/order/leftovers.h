// What a door killed while recording an order (SIGKILL from the BBS) leaves
// under its temporary names: a sealed record not yet linked into "sealed/",
// the first line of a new ledger not yet linked in as "BBSTALLY.TLY", a new
// notification not yet renamed in; and what --seal-ledger killed on the way
// leaves: its records, its new ledger and its masked notification.
// The next door takes them up at start, before the caller is asked anything.
#pragma once

#include <string>
#include <vector>

#include "door.h"

namespace tallimar {
using namespace gatewright;

/// An empty leftover younger than this may be a door's that has just made
/// it and not yet locked it; an older one is removed.
inline constexpr int64_t kEmptyLeftoverSeconds = 60;

/// Takes up the leftovers: a sealed record is linked in under its own name
/// (it is whole, and --unseal authenticates it); whole ledger lines are
/// appended to the ledger; an empty file is removed; anything else stays,
/// named in GATEWR.ERR. A notification is put in place unless a later
/// order's is there; a replacement from --seal-ledger is removed.
void SweepRecordLeftovers(Door& d);

/// One leftover, for the sysop.
struct LeftoverLine {
  std::string text;
  bool whole = false;  ///< it holds a whole card number
};
/// The leftovers there now, each as one line for the sysop, nothing changed.
std::vector<LeftoverLine> RecordLeftovers(Door& d);

}  // namespace tallimar
