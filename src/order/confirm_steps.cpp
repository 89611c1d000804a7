// The last questions before an order is recorded: the affirmation of how the
// charge shows on the card statement, process / change / abort, and the
// confirmation of an abort.
#include <string>
#include <utility>

#include "framework/exit.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

namespace {

enum class TypedAhead { kKept, kDropped };

// Two question lines and a one-key answer at row 20, upper-cased. The
// questions that commit the order are answered by a key typed after they
// were shown: the keys typed before (an order typed ahead in one burst) are
// dropped while the lines still wait to go out with the question's first
// wait, so no key typed once they are on the screen can be among them.
std::string AskTwoLines(Door& d, const std::string& first, const std::string& second,
                        TypedAhead typedAhead) {
  ClearDialogueArea(d);
  ShowQuestionLine(d, first, 18);
  ShowQuestionLine(d, second, 19);
  if (typedAhead == TypedAhead::kDropped) DropTypedAhead(d);
  AskAnswer(d, 1, "", 20, 5);
  return UpperText(d.InputText);
}

}  // namespace

std::pair<std::string, std::string> AffirmLines(const std::string& merchant) {
  // The question fits the 55 columns of the dialogue area with a name of up
  // to 20 characters; a longer name gets row 19 to itself.
  constexpr size_t kArea = 55;
  std::string second = "your credit card as a charge from " + merchant + "?";
  if (second.size() <= kArea) {
    return {"Do you understand that this charge will show up on", second};
  }
  return {"Do you understand your card will show a charge from",
          merchant.substr(0, kArea - 1) + "?"};
}

Step AffirmStep(OrderDoor& od) {
  Door& d = od.door;
  const auto [first, second] = AffirmLines(od.os.settings.MerchantName);
  while (AskTwoLines(d, first, second, TypedAhead::kDropped) != "Y") {
    DropTypedAhead(d);
  }
  return Step::kProcess;
}

Step ProcessStep(OrderDoor& od) {
  Door& d = od.door;
  for (;;) {
    std::string key = AskTwoLines(d, "Do you want me to process this charge? Press %{P{ to",
                                  "process, %{C{ to make more changes, or %{A{ to abort.",
                                  TypedAhead::kDropped);
    if (key == "P") return Step::kRecord;
    if (key == "C") return Step::kReview;
    if (key == "A") return Step::kAbort;
    DropTypedAhead(d);
  }
}

Step AbortStep(OrderDoor& od) {
  Door& d = od.door;
  for (;;) {
    std::string key = AskTwoLines(d, "Do you really want abort this charge?",
                                  "Press %{Y{ to abort, or %{N{ to return.", TypedAhead::kKept);
    if (key == "Y") EndAtOnce(d);
    if (key == "N") return Step::kProcess;
    DropTypedAhead(d);
  }
}

}  // namespace tallimar
