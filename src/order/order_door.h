// One run of the order dialogue: the door it runs on and the order's own
// state. The framework's Door knows nothing of orders; the dialogue's steps
// take this object, and reach the framework through its door.
#pragma once

#include "door.h"
#include "order/order.h"

namespace tallimar {

struct OrderDoor {
  Door& door;
  OrderState os = {};
};

}  // namespace tallimar
