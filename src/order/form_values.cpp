#include "order/form_values.h"

#include <algorithm>

#include "display/CLRMOL.h"
#include "display/DISPLAY.h"

namespace tallimar {
using namespace gatewright;

namespace {

FormPlace& PlaceOf(OrderDoor& od, FormField field) {
  return od.os.drawn[static_cast<size_t>(field)];
}

}  // namespace

int ShownLength(const std::string& text) {
  if (text == kExpiredMark) return 7;
  return static_cast<int>(text.size());
}

void BlankFormValue(OrderDoor& od, FormField field) {
  Door& d = od.door;
  FormPlace& p = PlaceOf(od, field);
  // A value running past the last column is blanked only up to it.
  int len = std::min<int>(p.len, 81 - p.col);
  if (len > 0) CLRMOL(d, p.row, p.col, len, 0);
  p.len = 0;
}

void DrawFormValue(OrderDoor& od, FormField field, const std::string& text, int row, int col,
                   bool blankOld) {
  Door& d = od.door;
  // An empty value draws nothing, so it leaves the old one standing and
  // remembered until a real value replaces it.
  if (ShownLength(text) == 0) {
    DisplayText(d, text, 3, 0, 0, 0, row, col, 1, 0, 0, 1);
    return;
  }
  if (blankOld && od.os.Correcting == "y") BlankFormValue(od, field);
  DisplayText(d, text, 3, 0, 0, 0, row, col, 1, 0, 0, 1);
  PlaceOf(od, field) = FormPlace{static_cast<int16_t>(row), static_cast<int16_t>(col),
                                 static_cast<int16_t>(ShownLength(text))};
}

std::string CityShown(const Order& o) {
  return o.City.empty() ? o.City : o.City + ", ";
}

}  // namespace tallimar
