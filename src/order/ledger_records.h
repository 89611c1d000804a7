// The records `tallimar --seal-ledger` makes of a ledger's clear lines. Each
// is bound by its name to the masked ledger it belongs with (that text's
// length and digest; the masked text is no secret, it is what the host
// keeps). The records are written under temporary names before the masked
// ledger is renamed into place, and linked in after; whoever finds one left
// under its temporary name (a run killed on the way) reads the ledger to
// know which side of the rename the run died on: the ledger masked, the
// record is linked in; the ledger still clear, it is removed, and a rerun
// seals those lines again. So each clear line ends up sealed once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "order/clear_numbers.h"
#include "platform/file_service.h"

namespace tallimar {
using namespace gatewright;

/// The ledger a record was made from, as the masked ledger that replaced it.
struct LedgerBinding {
  uint64_t length = 0;  ///< the masked ledger's length, the same as the clear one's
  std::string digest;   ///< its SHA-256, the first 16 bytes in hex
  bool operator==(const LedgerBinding&) const = default;
};

/// A ledger read in pieces and masked: each whole number masked line by line,
/// the rest byte for byte, the masked text's length and digest kept.
class LedgerMasker {
 public:
  using Out = std::function<void(std::string_view)>;
  LedgerMasker();
  /// `out` gets the masked text and `clear` the text of each line that held
  /// a whole number (without its line end); with `last` the rest too.
  void Feed(std::string_view piece, bool last, const Out& out, const Out& clear);
  /// Bytes taken into the digest as they are, with no masking.
  void FeedRaw(std::string_view bytes);
  size_t ClearLines() const { return clear_lines_; }
  /// The binding of the masked text fed so far; only after the last piece.
  LedgerBinding Binding();

 private:
  LedgerLineSplitter lines_;
  alignas(16) unsigned char hash_[128];  // libsodium's SHA-256 state
  uint64_t length_ = 0;
  size_t clear_lines_ = 0;
};

/// "sealed/YYYYMMDD-HHMMSS-node0-ledgerLENGTH-DIGEST-PART.age", PART from 1,
/// four digits: the records of one ledger sort in the order of their lines.
std::string LedgerRecordPath(const std::string& date, const std::string& time,
                             const LedgerBinding& binding, int part);
/// The binding in a record's name (its meant name as a leftover), or nullopt
/// when the record is no ledger's.
std::optional<LedgerBinding> LedgerRecordBinding(std::string_view name);

/// Where the ledger stands against a record's binding.
enum class LedgerNow {
  kMasked,   ///< it begins with the masked text: the record belongs
  kClear,    ///< it begins with the clear text that masks to it: the run never masked it
  kChanged,  ///< neither (edited by hand, or gone)
};
LedgerNow JudgeLedger(FileReader& files, const LedgerBinding& binding);

/// What becomes of ledger records left under their temporary names: the
/// ledger is judged once per binding, however many records share it.
class LedgerJudge {
 public:
  explicit LedgerJudge(FileReader& files) : files_(files) {}
  LeftoverFate Fate(const LedgerBinding& binding);
  /// What a run that has just renamed the masked ledger in knows already.
  void Know(const LedgerBinding& binding, LedgerNow now) { known_[Key(binding)] = now; }

 private:
  static std::string Key(const LedgerBinding& b) { return std::to_string(b.length) + b.digest; }
  FileReader& files_;
  std::map<std::string, LedgerNow> known_;
};

}  // namespace tallimar
