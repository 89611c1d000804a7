// The expiration date: month and year as typed, compared with the current
// month of the system date as four-digit numbers YYMM. A month above 12 counts
// as expired; a MasterCard expires in its own expiration month.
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

namespace {

// What callers type between month and year, as the question shows the date
// (MM/YY) or as it is printed on the card.
constexpr std::string_view kDateSeparators = " -/.";

std::string FirstTwo(const std::string& s) {
  return s.substr(0, 2);
}
std::string LastTwo(const std::string& s) {
  return s.size() < 2 ? s : s.substr(s.size() - 2);
}

// A year typed as one digit, or as 00 to 09, still has to order against the
// current year's last two digits: it compares as two digits with a leading
// zero, and a negative value (a time-out's "-1") as 00.
std::string ComparisonYear(const std::string& year) {
  int16_t value = NumericValue16(year);
  if (value >= 10) return year;
  if (value < 0) value = 0;
  return "0" + std::to_string(value);
}

}  // namespace

bool ExpiryRefused(const std::string& month, const std::string& year, const std::string& cardType,
                   const std::string& today) {
  std::string comparison = month + "/" + ComparisonYear(year);
  int todayYYMM = NumericValue16(LastTwo(today) + FirstTwo(today));
  std::string expiryYYMM = LastTwo(comparison) + FirstTwo(comparison);
  int expiry = NumericValue16(expiryYYMM);
  if (expiry < todayYYMM || NumericValue16(LastTwo(expiryYYMM)) > 12) return true;
  return cardType == "MasterCard" && expiry <= todayYYMM;
}

Step ExpiryStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  for (;;) {
    ClearDialogueArea(d);
    ShowQuestionLine(d, "Please enter your expiration date (MM/YY):", 18);
    AskAnswer(d, 2, "", 19, 6, {.skipped = kDateSeparators});
    std::string month = d.InputText;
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
