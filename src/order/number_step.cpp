// The card number: typed twice, group by group under the card's mask, and
// taken when both entries agree, the leading digits fit the card and the first
// group is not empty. A refused pair is asked again with one line saying why.
#include <string>
#include <string_view>

#include "display/DISPLAY.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/form_values.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

namespace {

// What callers type between the groups of a card number, as it is printed on
// the card and shown by the mask. Taken as characters they would fill a group
// early and push the rest of the number into the groups after it.
constexpr std::string_view kNumberSeparators = " -/.";

// A backspace in the empty group after `group`: the dash and the group's
// last digit go, and the cursor stands where that digit was.
void BackIntoGroup(Door& d, std::string& group, int textCol) {
  if (group.empty()) return;  // a group before is never empty: it ended full
  group.pop_back();
  const int at = textCol + int(group.size());
  if (d.rec.AnsiOn == -1 || d.rec.LocalMode != 0) {
    DisplayText(d, " ", 15, 0, 0, 0, 20, at, 0, 0, 0, 0);
    return;
  }
  // Without positioning the caller's cursor stands after this group's dash
  // on a line of its own: the dash is taken back, then the digit.
  d.comm.ComSend(kBsStr + kEraseStr + kBsStr);
  d.comm.ComSend(kBsStr + kEraseStr + kBsStr);
  if (d.rec.LocalDisplay == -1) d.screen.PutCell(20, at, ' ', d.screen.At(20, at).attr);
}

// One entry of the number; "A" as the whole first group leaves the door. A
// backspace in an empty group goes back into the group before it and takes
// its last character, as one backspace does anywhere, so that a group that
// ended itself when full can still be mended.
void EnterNumber(OrderDoor& od, int pass) {
  Door& d = od.door;
  Order& o = od.os.order;
  ClearDialogueArea(d);
  ShowQuestionLine(d,
                   pass == 1 ? "Please enter your card number or %`A` to abort:"
                             : "Please re-enter your card number to verify:",
                   18);
  ShowQuestionLine(d, o.CardMask, 19);
  const int lengths[4] = {o.GroupLen1, o.GroupLen2, o.GroupLen3, o.GroupLen4};
  const int count = o.GroupLen4 > 0 ? 4 : 3;
  // Each group after the first has its "-" on a dash of the mask, right
  // after the group before; its text starts after the dash.
  int promptCol[4] = {6, 0, 0, 0};
  int textCol[4] = {6, 0, 0, 0};
  for (int i = 1; i < 4; ++i) {
    promptCol[i] = textCol[i - 1] + lengths[i - 1];
    textCol[i] = promptCol[i] + 1;
  }
  std::string groups[4];
  bool resumed = false;  // the group is asked again with its text, the caller having come back
  for (int i = 0; i < count;) {
    const InputEdit edit{.skipped = kNumberSeparators,
                         .initial = resumed ? std::string_view(groups[i]) : std::string_view(),
                         .backOut = i > 0};
    if (resumed) {
      AskAnswer(d, lengths[i], "", 20, textCol[i] + int(groups[i].size()), edit);
    } else {
      AskAnswer(d, lengths[i], i == 0 ? "" : "-", 20, promptCol[i], edit);
    }
    if (d.InputBackedOut) {
      BackIntoGroup(d, groups[i - 1], textCol[i - 1]);
      --i;
      resumed = true;
      continue;
    }
    groups[i] = d.InputText;
    if (i == 0 && UpperText(groups[0]) == "A") ExitDoor(d, "N");
    ++i;
    resumed = false;
  }
  o.CardNumber = groups[0];
  o.CardDigits = groups[0];
  for (int i = 1; i < count; ++i) {
    o.CardNumber += "-" + groups[i];
    o.CardDigits += groups[i];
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

std::string PrefixRule(const Order& o) {
  if (o.CardType == "VISA") return "A VISA number starts with 4.";
  if (o.CardType == "MasterCard") return "A MasterCard number starts with 5.";
  if (o.CardType == "AmEx/Optima") return "An AmEx/Optima number starts with 34 or 37.";
  return "A JCB number starts with 35.";
}

// Why the two entries are refused, or "" when the number is taken. An empty
// first group is named before the prefix, which it would fail as well.
std::string Refusal(const Order& o) {
  if (o.EntryDigits[0] != o.EntryDigits[1]) {
    return "The two entries do not match. Please type the number again.";
  }
  if (o.CardNumber.starts_with("-")) return "Please type the card number.";
  if (!PrefixFits(o)) return PrefixRule(o);
  return "";
}

}  // namespace

Step NumberStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  bool refusalShown = false;
  for (;;) {
    EnterNumber(od, 1);
    if (refusalShown) ClearRefusal(od);
    refusalShown = false;
    EnterNumber(od, 2);
    const std::string why = Refusal(o);
    if (why.empty()) break;
    DropTypedAhead(d);
    ShowRefusal(d, why);
    refusalShown = true;
  }
  DrawFormValue(od, FormField::kCardNumber, o.CardNumber, 13, 5);
  return Step::kExpiry;
}

}  // namespace tallimar
