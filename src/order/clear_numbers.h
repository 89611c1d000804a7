// Card numbers left in the clear in the ledger and the notification, from
// orders taken before sealing was switched on: found for the check, and
// masked by --seal-ledger once they are sealed.
#pragma once

#include <string>
#include <string_view>

namespace tallimar {

/// Whether the ledger line's card field (its third) holds a whole card
/// number: twelve digits or more, none of them masked.
bool LedgerLineIsClear(std::string_view line);
/// The line with its card field masked, the rest byte for byte.
std::string MaskLedgerLine(std::string_view line);

/// Whether the notification's card line holds a whole card number.
bool NoticeIsClear(std::string_view text);
/// The notification with the number on its card line masked.
std::string MaskNotice(std::string_view text);

}  // namespace tallimar
