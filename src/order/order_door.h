// One run of the order dialogue: the door it runs on and the order's own
// state. The framework's Door knows nothing of orders; the dialogue's steps
// take this object, and reach the framework through its door.
#pragma once

#include "door.h"
#include "order/order.h"
#include "platform/command_starter.h"

namespace tallimar {
using namespace gatewright;

struct OrderDoor {
  Door& door;
  OrderState os = {};
  /// Finds and starts the sysop's delivery command; the program's main sets
  /// it, unset means no program is looked up and none runs.
  CommandStarter* commands = nullptr;
};

}  // namespace tallimar
