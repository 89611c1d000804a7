// Sealed order records: with the sysop's recipients file in place, the whole
// order is sealed (age, to the sysop's public keys) into its own file under
// "sealed/", and the ledger and the notification keep the card number masked.
// Without the file the door records in the clear as it always has.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door.h"
#include "order/order_door.h"
#include "seal/age_keys.h"

namespace tallimar {
using namespace gatewright;

/// The default recipients file, in the door's directory.
inline constexpr const char* kRecipientsFile = "tallimar.recipients";
/// The folder of sealed records, beside the ledger.
inline constexpr const char* kSealedDir = "sealed";
/// Its mode: the door's account only.
inline constexpr unsigned kSealedDirMode = 0700;

/// The recipients file: GATEWRIGHT_RECIPIENTS when set and not empty, else
/// "tallimar.recipients".
std::string RecipientsFileName(const Door& d);
/// The recipients that orders are sealed to; nullopt when sealing is off (no
/// recipients file at all, none named). A file that cannot be read by the
/// rules of ReadSysopFile (sysop_file.h), a line that is no X25519
/// recipient, or no recipient at all throws DosError naming the file and the line.
std::optional<std::vector<seal::PublicKey>> ReadRecipients(FileService& files,
                                                           const Environment& env);
std::optional<std::vector<seal::PublicKey>> ReadRecipients(Door& d);
/// Reads the recipients into the door's order state, before the first question,
/// and with sealing on readies "sealed/" (FileService::PrepareFolder).
void LoadRecipients(OrderDoor& od);

/// "sealed/YYYYMMDD-HHMMSS-node<N>-<6 random letters or digits>.age" of a
/// record taken at `time` (HH:MM:SS) on `date` (MM-DD-YYYY).
std::string SealedRecordPath(const std::string& date, const std::string& time, int node);

}  // namespace tallimar
