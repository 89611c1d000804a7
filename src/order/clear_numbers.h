// Card numbers left in the clear in the ledger and the notification, from
// orders taken before sealing was switched on: found for the check, and
// masked by --seal-ledger once they are sealed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "seal/secret.h"

namespace tallimar {

/// Whether the ledger line's card field (its third) holds a whole card
/// number: twelve digits or more, none of them masked.
bool LedgerLineIsClear(std::string_view line);
/// The line with its card field masked, the rest byte for byte.
std::string MaskLedgerLine(std::string_view line);

/// Whether any line of `text` (split as LedgerLineSplitter splits) is a
/// ledger line holding a whole card number.
bool HoldsClearLedgerLine(std::string_view text);

/// Whether the notification's card line holds a whole card number.
bool NoticeIsClear(std::string_view text);
/// The notification with the number on its card line masked.
std::string MaskNotice(std::string_view text);

/// The longest stretch taken as one ledger line: a longer run without a line
/// end (no line the door writes comes near it) is taken in stretches this long.
inline constexpr size_t kLongestLedgerLine = 64 * 1024;

/// One ledger line: its text, and its own line end ("\r\n", "\n", "\r", or
/// "" for a stretch of an over-long line and a last line without one).
struct LedgerLineView {
  std::string_view text;
  std::string_view end;
};

/// Ledger lines out of a ledger read a piece at a time, ended by CR LF, LF or
/// CR alike, the same lines however the ledger is cut into pieces.
class LedgerLineSplitter {
 public:
  using Sink = std::function<void(const LedgerLineView&)>;
  /// Hands `sink` each line that `piece` completes; with `last`, the rest too.
  void Feed(std::string_view piece, bool last, const Sink& sink);

 private:
  size_t Line(std::string_view piece, size_t at, const Sink& sink);
  void Take(std::string_view text, const Sink& sink);
  void Emit(std::string_view end, const Sink& sink);

  seal::SecretText carry_;  // a line begun in an earlier piece; it may hold card digits
  bool pending_cr_ = false;  // carry_ ended by a CR that an LF in the next piece may join
};

}  // namespace tallimar
