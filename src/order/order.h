// The one credit-card order that a run gathers, and the door's settings,
// screens and item list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "order/delivery_command.h"
#include "seal/age_keys.h"

namespace tallimar {

struct Order {
  std::string CardType;
  std::string CardMask;
  int16_t GroupLen1 = 0, GroupLen2 = 0, GroupLen3 = 0, GroupLen4 = 0;
  std::string CardPrefix, AmexPrefix1, AmexPrefix2;
  int16_t ItemChoice = 0;
  std::string OrderItem;
  std::string CardNumber, CardDigits;
  std::array<std::string, 2> EntryDigits;
  std::string ExpiryText, ExpiryMMYY;
  std::string HolderName, Phone;
  std::string Street, City, State, Zip, Country;
  std::string PriceText, LedgerAmount;
};

struct DoorSettings {
  std::string VisaOffered, MasterCardOffered, AmexOffered, JcbOffered;
  std::string LedgerTag;
  /// The board the charge comes from, as callers affirm it and the sysop's
  /// notification names it: configuration line 2, trimmed.
  std::string MerchantName;
};

struct Item {
  std::string ItemName, ItemInfo1, ItemInfo2, ItemInfo3, ItemInfo4, ItemPrice;
};

/// The values that the order form shows, each at its own place.
enum class FormField {
  kCardType,
  kHolderName,
  kPhone,
  kOrderItem,
  kItemPrice,
  kCardNumber,
  kExpiry,
  kStreet,
  kCity,
  kState,
  kZip,
  kCountry,
  kCount
};

/// Where a value was last drawn on the form and how many cells it took, so a
/// correction can blank the old value before a shorter one is drawn.
struct FormPlace {
  int16_t row = 0, col = 0, len = 0;
};

struct OrderState {
  Order order;
  DoorSettings settings;
  std::vector<std::string> IntroScreen, ItemScreen, FormScreen;
  std::vector<Item> items;
  int16_t ItemCount = 0;
  std::string Correcting = "n";
  std::array<FormPlace, static_cast<size_t>(FormField::kCount)> drawn{};
  /// The sysop's keys that orders are sealed to; empty: recorded in the clear.
  std::vector<seal::PublicKey> Recipients;
  /// The sysop's command each recorded order is handed to; none: no delivery.
  std::optional<DeliveryCommand> Delivery;
};

}  // namespace tallimar
