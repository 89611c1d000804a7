// `tallimar --seal-ledger`, in the door's directory once sealing is on: the
// card numbers that orders taken before left in the clear in the ledger (and
// in the last notification) are sealed into one record under "sealed/", to
// the recipients of the recipients file, and the ledger is rewritten with
// them masked.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_service.h"

namespace tallimar {
using namespace gatewright;

/// What SealLedger did.
struct SealedLedger {
  size_t lines = 0;     ///< ledger lines sealed and masked
  bool notice = false;  ///< the notification's number too
  std::vector<std::string> records;  ///< the sealed records' names, in order; none when nothing was sealed
};

/// Under the ledger's lock: its clear lines (and a clear notification) are
/// sealed into new records (as many as --unseal's bound needs), then the
/// ledger is replaced with those lines masked; the notification is masked
/// after, under its own lock. Records a killed run left are settled first
/// (ledger_records.h), so no line is sealed twice. Nothing changes when
/// sealing fails. Throws DosError; sealing off is error 53 (no recipients file).
SealedLedger SealLedger(FileService& files, const Environment& env, Clock& clock);

/// Runs the command (args from "--seal-ledger" on): 0 when done (or nothing
/// was in the clear), 1 on a failure, 2 for a bad command line.
int RunSealLedgerCommand(const std::vector<std::string>& args);

}  // namespace tallimar
