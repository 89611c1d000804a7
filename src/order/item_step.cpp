// The item step: the list from "subscrib.lst" over the item screen, one
// numbered line per item, and the caller's choice by number.
#include <string>

#include "display/CLRMOL.h"
#include "display/DISPLAY.h"
#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/screens.h"
#include "order/steps.h"
#include "text/numeric.h"

namespace tallimar {
using namespace gatewright;

namespace {

std::string PadRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

Step ItemStep(OrderDoor& od) {
  Door& d = od.door;
  ReadItemList(od);
  ShowScreen(d, od.os.ItemScreen);
  for (int i = 1; i <= od.os.ItemCount; ++i) {
    Item& it = od.os.items[i - 1];
    it.ItemName = PadRight(it.ItemName, 12);
    it.ItemInfo1 = PadRight(it.ItemInfo1, 9);
    it.ItemInfo2 = PadRight(it.ItemInfo2, 9);
    it.ItemInfo3 = PadRight(it.ItemInfo3, 9);
    it.ItemInfo4 = PadRight(it.ItemInfo4, 9);
    it.ItemPrice = PadLeft(it.ItemPrice, 7);
    std::string line = " " + std::to_string(i) + "   " + it.ItemName + "  " + it.ItemInfo1 + "  " +
                       it.ItemInfo2 + "  " + it.ItemInfo3 + "  " + it.ItemInfo4 + "  " +
                       it.ItemPrice;
    DisplayText(d, line, 15, 0, 0, 0, 7 + i, 6, 1, 0, 0, 1);
  }
  int16_t choice = 0;
  for (;;) {
    CLRMOL(d, 19, 71, 2, 0);
    AskAnswer(d, 2, "", 19, 71);
    choice = NumericValue16(d.InputText);
    if (choice >= 1 && choice <= od.os.ItemCount) break;
    DropTypedAhead(d);
  }
  od.os.order.ItemChoice = choice;
  od.os.order.OrderItem = od.os.items[choice - 1].ItemName;
  return Step::kForm;
}

}  // namespace tallimar
