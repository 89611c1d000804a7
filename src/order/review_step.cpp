// The review: the hub of the correction mode. "N" asks for the block to
// enter again; from then on every block's last step comes back here.
#include <string>

#include "display/CLRMOL.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

namespace {

// Each block restarts the state that asks its first field.
Step BlockStart(const std::string& block) {
  switch (block[0]) {
    case '1':
      return Step::kCard;
    case '2':
      return Step::kNumber;
    case '3':
      return Step::kName;
    case '4':
      return Step::kAddress;
    default:
      return Step::kItem;
  }
}

}  // namespace

Step ReviewStep(OrderDoor& od) {
  Door& d = od.door;
  ClearDialogueArea(d);
  ShowQuestionLine(d, "Is all the information above correct? ", 18);
  std::string answer;
  while (answer != "Yes." && answer != "No.") {
    CLRMOL(d, 19, 5, 1, 0);
    AskAnswer(d, 1, "", 19, 5);
    answer = UpperText(d.InputText);
    if (answer == "Y") answer = "Yes.";
    if (answer == "N") answer = "No.";
    ShowQuestionLine(d, answer, 19);
    if (answer != "Yes." && answer != "No.") DropTypedAhead(d);
  }
  if (answer == "Yes.") return Step::kAffirm;

  // Only a block number leaves the question: the order must reach the process
  // question through the affirmation.
  for (;;) {
    ClearDialogueArea(d);
    ShowQuestionLine(d, "Enter the number of the block you want to correct:", 18);
    AskAnswer(d, 1, "", 19, 5);
    std::string block = UpperText(d.InputText);
    if (block.size() == 1 && block[0] >= '1' && block[0] <= '5') {
      od.os.Correcting = "y";
      return BlockStart(block);
    }
    DropTypedAhead(d);
  }
}

}  // namespace tallimar
