// The expiration date: month and year as typed, compared with the current
// month of the system date as the numbers YYMM. A month above 12 counts as
// expired; a MasterCard expires in its own expiration month.
#include <algorithm>
#include <string>
#include <string_view>

#include "display/CLRMOL.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/form_values.h"
#include "order/steps.h"
#include "text/numeric.h"

namespace tallimar {
using namespace gatewright;

namespace {

// What callers type between month and year, as the question shows the date
// (MM/YY) or as it is printed on the card.
constexpr std::string_view kDateSeparators = " -/.";

// Two digits of the date text: the month (MM-DD-YYYY) or the year's last two.
int DatePart(const std::string& today, bool year) {
  if (today.size() < 2) return 0;
  return NumericValue16(year ? today.substr(today.size() - 2) : today.substr(0, 2));
}

}  // namespace

// A year of one digit, or 00 to 09, orders against the current year's last
// two digits as that number; a timed-out year ("-1") as 00, a timed-out
// month as no month at all.
bool ExpiryRefused(const std::string& month, const std::string& year, const std::string& cardType,
                   const std::string& today) {
  const int expiryMonth = NumericValue16(month);
  if (expiryMonth < 0 || expiryMonth > 12) return true;
  const int expiry = std::max<int>(0, NumericValue16(year)) * 100 + expiryMonth;
  const int now = DatePart(today, true) * 100 + DatePart(today, false);
  if (expiry < now) return true;
  return cardType == "MasterCard" && expiry <= now;
}

Step ExpiryStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  for (;;) {
    ClearDialogueArea(d);
    ShowQuestionLine(d, "Please enter your expiration date (MM/YY):", 18);
    // A month of one digit ends at its separator or Enter, and is that month.
    AskAnswer(d, 2, "", 19, 6, {.skipped = kDateSeparators, .ending = kDateSeparators});
    std::string month = d.InputText;
    if (month.size() == 1 && month[0] >= '0' && month[0] <= '9') month.insert(0, "0");
    AskAnswer(d, 2, "/", 19, 8, {.skipped = kDateSeparators});
    std::string year = d.InputText;
    o.ExpiryMMYY = month + year;
    o.ExpiryText = month + "/" + year;
    if (ExpiryRefused(month, year, o.CardType, d.clock.DateText())) o.ExpiryText = kExpiredMark;
    DrawFormValue(od, FormField::kExpiry, o.ExpiryText, 13, 26);
    if (o.ExpiryText != kExpiredMark) {
      // No rest of an earlier, longer value may stay beside the date.
      CLRMOL(d, 13, 26, 7, 0);
      DrawFormValue(od, FormField::kExpiry, o.ExpiryText, 13, 26, false);
      break;
    }
    std::string again;
    do {
      ClearDialogueArea(d);
      ShowQuestionLine(d, "Was your expiration date entered in error?", 18);
      AskAnswer(d, 1, "", 19, 6);
      again = UpperText(d.InputText);
      if (again == "N") EndAtOnce(d);
      if (again != "Y") DropTypedAhead(d);
    } while (again != "Y");
  }
  return od.os.Correcting == "y" ? Step::kReview : Step::kName;
}

}  // namespace tallimar
