// The door's own data files: its 23 settings after the framework's lines of
// the configuration file, the three screens of "tallimar.scr" and the item
// list "subscrib.lst".
#pragma once

#include <string>
#include <vector>

#include "door.h"
#include "order/order_door.h"

namespace tallimar {
using namespace gatewright;

inline constexpr int kDoorSettingLines = 23;
inline constexpr int kScreenLines = 22;
inline constexpr int kMaxItems = 10;

/// Reads the 23 door settings and closes the configuration file. A run that
/// start-up left without an open configuration file (the "LOCAL" switch) opens
/// the file named on the command line and passes over the framework's lines.
void ReadDoorSettings(OrderDoor& od);
/// Reads the three 22-line screens; a file of fewer than 66 lines is error 62.
void ReadScreens(OrderDoor& od);
/// Reads the item list anew; at most its first 10 items are kept.
void ReadItemList(OrderDoor& od);

}  // namespace tallimar
