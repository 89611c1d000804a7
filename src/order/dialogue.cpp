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

namespace {

Step RunOne(Door& d, Step step) {
  switch (step) {
    case Step::kCard:
      return CardStep(d);
    case Step::kItem:
      return ItemStep(d);
    case Step::kForm:
      return FormStep(d);
    case Step::kNumber:
      return NumberStep(d);
    case Step::kExpiry:
      return ExpiryStep(d);
    case Step::kName:
      return NameStep(d);
    case Step::kPhone:
      return PhoneStep(d);
    case Step::kAddress:
      return AddressStep(d);
    case Step::kReview:
      return ReviewStep(d);
    case Step::kAffirm:
      return AffirmStep(d);
    case Step::kProcess:
      return ProcessStep(d);
    case Step::kAbort:
      return AbortStep(d);
    case Step::kRecord:
      RecordStep(d);
  }
  return Step::kRecord;
}

}  // namespace

void RunSteps(Door& d, Step first) {
  for (Step step = first;;) step = RunOne(d, step);
}

void RunOrderDialogue(Door& d) {
  d.DoorName = "Orvane CC Module";
  d.DoorVersion = TALLIMAR_VERSION;
  d.os.Correcting = "n";
  StartDoor(d);
  ReadDoorSettings(d);
  // Before the caller is asked anything: an unfit recipients file ends the
  // run here, so no card number is ever taken that could not be sealed.
  LoadRecipients(d);
  SweepRecordLeftovers(d);
  LoadDelivery(d);
  DetectAnsi(d);
  ClearScreen(d);
  ReadScreens(d);
  RunSteps(d, Step::kCard);
}

}  // namespace tallimar
