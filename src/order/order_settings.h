// The order door's own settings, in the framework's table form, and the
// variables it hands to the sysop's delivery command: the door reads the
// names from here and --check walks the settings with the framework's.
#pragma once

#include <string_view>

#include "order/delivery.h"
#include "order/sealing.h"
#include "platform/settings.h"

namespace tallimar {
using namespace gatewright;

inline constexpr Setting kRecipientsSetting{
    "GATEWRIGHT_RECIPIENTS", SettingForm::kFile, kRecipientsFile,
    "the recipients file that orders are sealed to"};
inline constexpr Setting kDeliverSetting{"GATEWRIGHT_DELIVER", SettingForm::kFile, kDeliverFile,
                                         "the delivery file"};
inline constexpr Setting kDeliverTimeoutSetting{
    "GATEWRIGHT_DELIVER_TIMEOUT_MS", SettingForm::kMilliseconds, "60000",
    "for tests only: the delivery command is ended after this many ms, never later than 60 s"};

/// Every setting of the order door beside the framework's.
inline constexpr Setting kOrderSettings[] = {kRecipientsSetting, kDeliverSetting,
                                             kDeliverTimeoutSetting};

/// A variable the door sets for the delivery command, and what it holds.
struct HandedVariable {
  std::string_view name;
  std::string_view help;
};

inline constexpr HandedVariable kNodeHanded{"TALLIMAR_NODE", "the caller's node"};
inline constexpr HandedVariable kTimeHanded{"TALLIMAR_TIME", "the order's time, ISO 8601"};
inline constexpr HandedVariable kItemHanded{"TALLIMAR_ITEM", "the item ordered"};
inline constexpr HandedVariable kAmountHanded{"TALLIMAR_AMOUNT", "its price in cents"};
inline constexpr HandedVariable kMaskedNumberHanded{"TALLIMAR_MASKED_NUMBER",
                                                    "the card number, masked"};
inline constexpr HandedVariable kSealedHanded{"TALLIMAR_SEALED",
                                              "the sealed record's path, when sealed"};
inline constexpr HandedVariable kLedgerHanded{"TALLIMAR_LEDGER", "the ledger's path"};
inline constexpr HandedVariable kCharsetHanded{"TALLIMAR_CHARSET",
                                               "the notification's character set"};
inline constexpr HandedVariable kNotificationHanded{"TALLIMAR_NOTIFICATION",
                                                   "the notification's path"};
inline constexpr HandedVariable kTestHanded{"TALLIMAR_TEST", "1 for --deliver-test's sample"};

/// Every variable handed to the delivery command.
inline constexpr HandedVariable kHandedVariables[] = {
    kNodeHanded,  kTimeHanded,   kItemHanded,    kAmountHanded, kMaskedNumberHanded,
    kSealedHanded, kLedgerHanded, kCharsetHanded, kNotificationHanded, kTestHanded};

}  // namespace tallimar
