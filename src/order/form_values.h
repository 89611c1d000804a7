// The values on the order form: each field's place, and the drawing that
// remembers where a value stands so that a correction can blank it first.
#pragma once

#include <string>

#include "door.h"
#include "order/order_door.h"

namespace tallimar {
using namespace gatewright;

/// The expired mark of the expiration date: a blinking light green EXPIRED.
inline const std::string kExpiredMark = "%`EXPIRED`";

/// Draws `text` in cyan at (row, col) and remembers the cells it takes. In
/// correction mode the field's old value is blanked first when `blankOld`.
void DrawFormValue(OrderDoor& od, FormField field, const std::string& text, int row, int col,
                   bool blankOld = true);
/// Blanks the field's last drawn value (nothing when none is remembered).
void BlankFormValue(OrderDoor& od, FormField field);
/// The cells a value may cover: its length (colour codes only ever shorten
/// what shows, and every place ends at a row's end or well before the next
/// value), and 7 for the expired mark.
int ShownLength(const std::string& text);

/// The city as the form shows it: followed by ", " when there is one.
std::string CityShown(const Order& o);

}  // namespace tallimar
