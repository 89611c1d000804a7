// The card number: typed twice, group by group under the card's mask, and
// taken when both entries agree, the leading digits fit the card and the first
// group is not empty. Any failed test asks both entries again, without a word.
#include <string>

#include "framework/exit.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/form_values.h"
#include "order/steps.h"

namespace tallimar {

namespace {

// One entry of the number; "A" as the whole first group leaves the door.
void EnterNumber(Door& d, int pass) {
  Order& o = d.os.order;
  ClearDialogueArea(d);
  ShowQuestionLine(d,
                   pass == 1 ? "Please enter your card number or %`A` to abort:"
                             : "Please re-enter your card number to verify:",
                   18);
  ShowQuestionLine(d, o.CardMask, 19);
  AskAnswer(d, o.GroupLen1, "", 20, 6);
  if (UpperText(d.InputText) == "A") ExitDoor(d, "N");
  std::string g1 = d.InputText;
  AskAnswer(d, o.GroupLen2, "-", 20, o.GroupLen1 + 6);
  std::string g2 = d.InputText;
  AskAnswer(d, o.GroupLen3, "-", 20, o.GroupLen1 + o.GroupLen2 + 7);
  std::string g3 = d.InputText;
  o.CardNumber = g1 + "-" + g2 + "-" + g3;
  o.CardDigits = g1 + g2 + g3;
  if (o.GroupLen4 > 0) {
    AskAnswer(d, o.GroupLen4, "-", 20, o.GroupLen1 + o.GroupLen2 + o.GroupLen3 + 8);
    o.CardNumber += "-" + d.InputText;
    o.CardDigits += d.InputText;
  }
  o.EntryDigits[pass - 1] = o.CardDigits;
}

bool PrefixFits(const Order& o) {
  const std::string& n = o.CardDigits;
  if (o.CardType == "VISA" || o.CardType == "MasterCard") {
    return n.substr(0, 1) == o.CardPrefix;
  }
  if (o.CardType == "AmEx/Optima") {
    return n.substr(0, 2) == o.AmexPrefix1 || n.substr(0, 2) == o.AmexPrefix2;
  }
  if (o.CardType == "JCB") return n.substr(0, 2) == o.CardPrefix;
  return false;
}

}  // namespace

Step NumberStep(Door& d) {
  Order& o = d.os.order;
  for (;;) {
    EnterNumber(d, 1);
    EnterNumber(d, 2);
    if (o.EntryDigits[0] == o.EntryDigits[1] && PrefixFits(o) &&
        !o.CardNumber.starts_with("-")) {
      break;
    }
    DropTypedAhead(d);
  }
  DrawFormValue(d, FormField::kCardNumber, o.CardNumber, 13, 5);
  return Step::kExpiry;
}

}  // namespace tallimar
