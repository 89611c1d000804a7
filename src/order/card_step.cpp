// The card step: the welcome screen with the menu of the offered cards, the
// question whether the card is ready, the choice of the card and, for VISA,
// the number's length. The choice fixes the number's mask, group lengths and
// prefix rule; it sets only the fields of its own card.
#include <string>

#include "display/CLRMOL.h"
#include "display/DISPLAY.h"
#include "display/local_utils.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/steps.h"
#include "text/numeric.h"

namespace tallimar {
using namespace gatewright;

namespace {

// The first three questions wait 180 seconds and echo in light cyan.
void AskFirst(Door& d, int maxLen, const std::string& prompt) {
  GetInput(d, maxLen, 180, 11, 0, 1, prompt, 7, 0, 19, 5, 1);
}

void ShowMenuLine(Door& d, const std::string& line, int row) {
  DisplayText(d, line, 7, 0, 0, 0, row, 51, 1, 0, 0, 1);
}

void SetLayout(Order& o, const char* mask, int g1, int g2, int g3, int g4) {
  o.CardMask = mask;
  o.GroupLen1 = static_cast<int16_t>(g1);
  o.GroupLen2 = static_cast<int16_t>(g2);
  o.GroupLen3 = static_cast<int16_t>(g3);
  o.GroupLen4 = static_cast<int16_t>(g4);
}

bool Offered(const std::string& setting) {
  return setting == "Y";
}

[[noreturn]] void ReturnToMainMenu(Door& d) {
  const std::string blanks(42, ' ');
  DisplayText(d, blanks, 7, 0, 0, 0, 19, 4, 1, 0, 0, 1);
  DisplayText(d, "Returning to the Main Menu.", 7, 0, 0, 0, 19, 5, 1, 0, 0, 1);
  PauseAfterLastScreen(d, 5);
  ExitDoor(d, "N");
}

// Another length is asked again with a line that says which two there are,
// taken away once an answer is in.
void AskVisaLength(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  bool refusalShown = false;
  for (;;) {
    CLRMOL(d, 19, 5, 30, 0);
    AskFirst(d, 2, "Does your VISA # have 13 or 16 digits? ");
    if (refusalShown) ClearRefusal(d, od.os.IntroScreen);
    int16_t digits = NumericValue16(UpperText(d.InputText));
    if (digits == 13) {
      SetLayout(o, "(XXXX-XXX-XXX-XXX)", 4, 3, 3, 3);
      break;
    }
    if (digits == 16) {
      SetLayout(o, "(XXXX-XXXX-XXXX-XXXX)", 4, 4, 4, 4);
      break;
    }
    DropTypedAhead(d);
    ShowRefusal(d, "Please type 13 or 16.");
    refusalShown = true;
  }
  o.CardPrefix = "4";
}

}  // namespace

Step CardStep(OrderDoor& od) {
  Door& d = od.door;
  const DoorSettings& s = od.os.settings;
  Order& o = od.os.order;
  ShowScreen(d, od.os.IntroScreen);
  if (Offered(s.VisaOffered)) ShowMenuLine(d, "{V{%*} \xaf}*@ VISA@", 15);
  if (Offered(s.MasterCardOffered)) ShowMenuLine(d, "{M{%*} \xaf}*@ MasterCard@", 16);
  if (Offered(s.AmexOffered)) ShowMenuLine(d, "{A{%*} \xaf}*@ AmEx/Optima@", 17);
  if (Offered(s.JcbOffered)) ShowMenuLine(d, "{J{%*} \xaf}*@ JCB Card@", 18);

  for (;;) {
    AskFirst(d, 1, "Do you have your Credit Card ready? ");
    std::string ready = UpperText(d.InputText);
    if (ready == "N") ExitDoor(d, "N");
    if (ready == "Y") break;
    DropTypedAhead(d);
  }

  ShowMenuLine(d, "{Q{%*} \xaf}*@ Quit this process@", 20);
  std::string key;
  for (;;) {
    AskFirst(d, 1, "Which Credit Card do you wish to use? ");
    key = UpperText(d.InputText);
    if ((key == "V" && Offered(s.VisaOffered)) || (key == "M" && Offered(s.MasterCardOffered)) ||
        (key == "A" && Offered(s.AmexOffered)) || (key == "J" && Offered(s.JcbOffered)) ||
        key == "Q") {
      break;
    }
    DropTypedAhead(d);
  }

  if (key == "Q") ReturnToMainMenu(d);
  if (key == "V") {
    o.CardType = "VISA";
    AskVisaLength(od);
  } else if (key == "M") {
    o.CardType = "MasterCard";
    SetLayout(o, "(XXXX-XXXX-XXXX-XXXX)", 4, 4, 4, 4);
    o.CardPrefix = "5";
  } else if (key == "A") {
    o.CardType = "AmEx/Optima";
    SetLayout(o, "(XXXX-XXXXXX-XXXXX)", 4, 6, 5, 0);
    o.AmexPrefix1 = "34";
    o.AmexPrefix2 = "37";
  } else {
    o.CardType = "JCB";
    SetLayout(o, "(XXXX-XXXX-XXXX-XXXX)", 4, 4, 4, 4);
    o.CardPrefix = "35";
  }
  return od.os.Correcting == "y" ? Step::kForm : Step::kItem;
}

}  // namespace tallimar
