// The order dialogue's main flow: the door's start, then its states one after
// the other until one of them ends the program.
#include "order/dialogue.h"

#include "display/DISPLAY.h"
#include "framework/startup.h"
#include "order/delivery.h"
#include "order/leftovers.h"
#include "order/screens.h"
#include "order/sealing.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

namespace {

Step RunOne(OrderDoor& od, Step step) {
  switch (step) {
    case Step::kCard:
      return CardStep(od);
    case Step::kItem:
      return ItemStep(od);
    case Step::kForm:
      return FormStep(od);
    case Step::kNumber:
      return NumberStep(od);
    case Step::kExpiry:
      return ExpiryStep(od);
    case Step::kName:
      return NameStep(od);
    case Step::kPhone:
      return PhoneStep(od);
    case Step::kAddress:
      return AddressStep(od);
    case Step::kReview:
      return ReviewStep(od);
    case Step::kAffirm:
      return AffirmStep(od);
    case Step::kProcess:
      return ProcessStep(od);
    case Step::kAbort:
      return AbortStep(od);
    case Step::kRecord:
      RecordStep(od);
  }
  return Step::kRecord;
}

}  // namespace

void RunSteps(OrderDoor& od, Step first) {
  for (Step step = first;;) step = RunOne(od, step);
}

void RunOrderDialogue(Door& d, CommandStarter* commands) {
  OrderDoor od{d, {}, commands};
  d.DoorName = "Orvane CC Module";
  d.DoorVersion = TALLIMAR_VERSION;
  od.os.Correcting = "n";
  StartDoor(d);
  ReadDoorSettings(od);
  // Before the caller is asked anything: an unfit recipients file ends the
  // run here, so no card number is ever taken that could not be sealed.
  LoadRecipients(od);
  SweepRecordLeftovers(d);
  LoadDelivery(od);
  DetectAnsi(d);
  ClearScreen(d);
  ReadScreens(od);
  RunSteps(od, Step::kCard);
}

}  // namespace tallimar
