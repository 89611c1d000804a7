#include "order/form_values.h"

#include <algorithm>

#include "display/CLRMOL.h"
#include "display/DISPLAY.h"

namespace tallimar {

namespace {

FormPlace& PlaceOf(Door& d, FormField field) {
  return d.os.drawn[static_cast<size_t>(field)];
}

}  // namespace

int ShownLength(const std::string& text) {
  if (text == kExpiredMark) return 7;
  return static_cast<int>(text.size());
}

void BlankFormValue(Door& d, FormField field) {
  FormPlace& p = PlaceOf(d, field);
  // A value running past the last column is blanked only up to it.
  int len = std::min<int>(p.len, 81 - p.col);
  if (len > 0) CLRMOL(d, p.row, p.col, len, 0);
  p.len = 0;
}

void DrawFormValue(Door& d, FormField field, const std::string& text, int row, int col,
                   bool blankOld) {
  // An empty value draws nothing, so it leaves the old one standing and
  // remembered until a real value replaces it.
  if (ShownLength(text) == 0) {
    DisplayText(d, text, 3, 0, 0, 0, row, col, 1, 0, 0, 1);
    return;
  }
  if (blankOld && d.os.Correcting == "y") BlankFormValue(d, field);
  DisplayText(d, text, 3, 0, 0, 0, row, col, 1, 0, 0, 1);
  PlaceOf(d, field) = FormPlace{static_cast<int16_t>(row), static_cast<int16_t>(col),
                                static_cast<int16_t>(ShownLength(text))};
}

std::string CityShown(const Order& o) {
  return o.City.empty() ? o.City : o.City + ", ";
}

}  // namespace tallimar
