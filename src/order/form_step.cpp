// The order form: the form screen with every value of the order drawn at its
// place. Empty values are drawn as empty texts. The city's state and zip stand
// one column further right here than while they are typed.
#include <string>

#include "order/dialogue_area.h"
#include "order/form_values.h"
#include "order/steps.h"

namespace tallimar {

Step FormStep(OrderDoor& od) {
  Door& d = od.door;
  const Order& o = od.os.order;
  ShowScreen(d, od.os.FormScreen);
  od.os.drawn = {};  // the cleared screen holds no value any more
  std::string price;
  if (o.ItemChoice >= 1 && o.ItemChoice <= static_cast<int>(od.os.items.size())) {
    price = od.os.items[o.ItemChoice - 1].ItemPrice;
  }
  const int cityLen = static_cast<int>(o.City.size());
  auto draw = [&](FormField f, const std::string& text, int row, int col) {
    DrawFormValue(od, f, text, row, col, false);
  };
  draw(FormField::kCardType, o.CardType, 10, 15);
  draw(FormField::kHolderName, o.HolderName, 6, 45);
  draw(FormField::kPhone, o.Phone, 7, 61);
  draw(FormField::kOrderItem, o.OrderItem, 14, 49);
  draw(FormField::kItemPrice, price, 14, 63);
  draw(FormField::kCardNumber, o.CardNumber, 13, 5);
  draw(FormField::kExpiry, o.ExpiryText, 13, 26);
  draw(FormField::kStreet, o.Street, 9, 50);
  draw(FormField::kCity, CityShown(o), 10, 50);
  draw(FormField::kState, o.State, 10, cityLen + 53);
  draw(FormField::kZip, o.Zip, 10, cityLen + 56);
  draw(FormField::kCountry, o.Country, 11, 50);
  return od.os.Correcting == "y" ? Step::kReview : Step::kNumber;
}

}  // namespace tallimar
