// The cardholder's details: name and phone (block 3) and the postal address
// (block 4). Each value is drawn on the form as soon as it is typed; an empty
// value asks its field again. The text fields end only with Enter, so an
// answer longer than its field never answers the question after it.
#include <string>
#include <string_view>

#include "framework/input.h"
#include "order/dialogue_area.h"
#include "order/form_values.h"
#include "order/steps.h"

namespace tallimar {
using namespace gatewright;

namespace {

// Each prompt ends in 23 spaces before the answer's field.
constexpr const char* kZipPrompt = "Please enter your Zip Code:                       ";
constexpr const char* kCountryPrompt = "Please enter your Country:                       ";
// What callers type between the digits of a phone number out of habit. Taken
// as digits they would fill the short parts early and push the rest of the
// number into the answers after it.
// The "+" of a country code goes with them.
constexpr std::string_view kPhoneSeparators = "-. ()+";
// North America's trunk prefix, typed before the ten digits: no area code
// starts with it.
constexpr std::string_view kTrunkPrefix = "1";

struct TextField {
  const char* prompt;
  int answerRow;
  bool upper;
};

// Asks one text field until it is not empty; `show` draws the stored value.
template <class Show>
std::string AskTextField(Door& d, const TextField& f, Show show) {
  for (;;) {
    ClearDialogueArea(d);
    ShowQuestionLine(d, f.prompt, 18);
    AskFreeText(d, 40, f.answerRow, 5);
    std::string value = f.upper ? UpperText(d.InputText) : d.InputText;
    show(value);
    if (!value.empty()) return value;
    DropTypedAhead(d);
  }
}

}  // namespace

Step NameStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  o.HolderName = AskTextField(
      d, {"Please enter your name as it appears on the card:", 20, true},
      [&](const std::string& v) { DrawFormValue(od, FormField::kHolderName, v, 6, 45); });
  return Step::kPhone;
}

Step PhoneStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  bool refusalShown = false;
  for (;;) {
    ClearDialogueArea(d);
    ShowQuestionLine(d, "Please enter your Phone number in case of a problem:", 18);
    ShowQuestionLine(d, "(XXX) XXX-XXXX", 19);
    AskAnswer(d, 3, "(", 20, 5, {.skipped = kPhoneSeparators, .skippedAtStart = kTrunkPrefix});
    std::string area = d.InputText;
    if (refusalShown) ClearRefusal(od);
    refusalShown = false;
    AskAnswer(d, 3, ") ", 20, 9, {.skipped = kPhoneSeparators});
    std::string exchange = d.InputText;
    AskAnswer(d, 4, "-", 20, 14, {.skipped = kPhoneSeparators, .refuseRunOn = true});
    std::string line = d.InputText;
    const bool ranOver = d.InputRanOver;
    o.Phone = "(" + area + ")" + exchange + "-" + line;
    DrawFormValue(od, FormField::kPhone, o.Phone, 7, 61);
    if (!area.empty() && !exchange.empty() && !line.empty() && !ranOver) break;
    DropTypedAhead(d);
    ShowRefusal(d, ranOver ? "The phone number has more digits than (XXX) XXX-XXXX."
                           : "Please type the phone number.");
    refusalShown = true;
  }
  return od.os.Correcting == "y" ? Step::kReview : Step::kAddress;
}

Step AddressStep(OrderDoor& od) {
  Door& d = od.door;
  Order& o = od.os.order;
  o.Street =
      AskTextField(d, {"Please enter your Street Address:", 19, true},
                   [&](const std::string& v) { DrawFormValue(od, FormField::kStreet, v, 9, 50); });
  o.City = AskTextField(d, {"Please enter your City:", 19, true}, [&](const std::string& v) {
    // The old state and zip stand right of the old city, where the new city
    // may now reach: they go together with it.
    if (od.os.Correcting == "y") {
      BlankFormValue(od, FormField::kState);
      BlankFormValue(od, FormField::kZip);
    }
    DrawFormValue(od, FormField::kCity, v + ", ", 10, 50);
  });
  const int cityLen = static_cast<int>(o.City.size());
  o.State = AskTextField(d, {"Please enter your State:", 19, true}, [&](const std::string& v) {
    DrawFormValue(od, FormField::kState, v, 10, cityLen + 52);
  });
  o.Zip = AskTextField(d, {kZipPrompt, 19, false}, [&](const std::string& v) {
    DrawFormValue(od, FormField::kZip, v, 10, cityLen + 55);
  });
  o.Country = AskTextField(d, {kCountryPrompt, 19, true}, [&](const std::string& v) {
    DrawFormValue(od, FormField::kCountry, v, 11, 50);
  });
  return Step::kReview;
}

}  // namespace tallimar
