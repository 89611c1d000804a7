// The states of the order dialogue. Each step works on the door's order and
// returns the state that follows it; the steps that end the program throw
// DoorEnd instead of returning.
#pragma once

#include <string>
#include <utility>

#include "door.h"
#include "order/order_door.h"

namespace tallimar {
using namespace gatewright;

/// Rows 18 and 19 of the affirmation: how the charge from `merchant` shows
/// on the caller's card statement.
std::pair<std::string, std::string> AffirmLines(const std::string& merchant);

enum class Step {
  kCard,
  kItem,
  kForm,
  kNumber,
  kExpiry,
  kName,
  kPhone,
  kAddress,
  kReview,
  kAffirm,
  kProcess,
  kAbort,
  kRecord
};

/// Welcome screen, card menu, ready question, card choice, VISA length.
Step CardStep(OrderDoor& od);
/// Reads "subscrib.lst", shows the item list and takes the caller's choice.
Step ItemStep(OrderDoor& od);
/// Draws the order form with every value of the order at its place.
Step FormStep(OrderDoor& od);
/// The card number, typed twice group by group and compared.
Step NumberStep(OrderDoor& od);
/// The expiration date, compared with today's month.
Step ExpiryStep(OrderDoor& od);
/// The cardholder's name.
Step NameStep(OrderDoor& od);
/// The phone number in three parts.
Step PhoneStep(OrderDoor& od);
/// Street, city, state, zip and country.
Step AddressStep(OrderDoor& od);
/// "Is all the information above correct?" and the block to correct.
Step ReviewStep(OrderDoor& od);
/// The caller affirms how the charge will show on the card statement.
Step AffirmStep(OrderDoor& od);
/// Process, make more changes, or abort.
Step ProcessStep(OrderDoor& od);
/// Confirms an abort; "Y" ends the program at once.
Step AbortStep(OrderDoor& od);
/// Appends the ledger line, writes the notification and leaves the door.
[[noreturn]] void RecordStep(OrderDoor& od);

/// Runs the states from `first` until one of them ends the program.
[[noreturn]] void RunSteps(OrderDoor& od, Step first);

/// True when an expiry of `month` and `year` (as typed) has passed on the
/// date `today` ("MM-DD-YYYY") for a card of `cardType`, or names no month.
bool ExpiryRefused(const std::string& month, const std::string& year, const std::string& cardType,
                   const std::string& today);

}  // namespace tallimar
