// The two records of a processed order: the line of the order ledger
// "BBSTALLY.TLY" and the notification "lastcall.tly" for the sysop.
#pragma once

#include <string>

#include "door.h"
#include "order/order_door.h"

namespace tallimar {
using namespace gatewright;

/// The credit line of the notification.
inline const std::string kCreditLine =
    "Tallimar: a credit-card order door for BBS systems on Linux.";

/// What the caller reads once the order is in the ledger and the sysop's
/// notification is written, and when recording failed (each fits the
/// 55 columns of the dialogue area).
inline const std::string kRecordedLine = "Your order has been recorded. Thank you!";
inline const std::string kNotRecordedLine = "Your order was NOT recorded. The sysop has been told.";
inline const std::string kNoticeFailedLine = "Your order is recorded; the sysop is told of a fault.";

/// The price as the ledger records it: no blanks, no "$", and for a price
/// with a point the part before it followed by the text's last two characters.
std::string LedgerAmountOf(const std::string& price);
/// When the order is recorded, taken once so that every copy of the record
/// (sealed, ledger, notification) agrees.
struct RecordTime {
  std::string time;  // HH:MM:SS
  std::string date;  // MM-DD-YYYY
};
RecordTime RecordTimeNow(Door& d);

/// The 12 quoted, comma-separated fields and CR LF, with `cardDigits` as field 3.
std::string LedgerLine(OrderDoor& od, const RecordTime& at, const std::string& cardDigits);
/// The 19 lines of the notification, each ending in CR LF, with `cardNumber` on line 12.
std::string NotificationText(OrderDoor& od, const RecordTime& at, const std::string& cardNumber);

}  // namespace tallimar
