// Bech32 (BIP 173), the text form of age keys: a human-readable part, "1",
// 5-bit groups in a 32-letter alphabet and a six-letter checksum. All letters
// are of one case; the checksum is over the lower-case form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tallimar::seal {

struct Bech32Text {
  std::string hrp;   // lower case
  std::string data;  // the bytes the 5-bit groups carry
};

/// `hrp` (lower case) and `data` as Bech32, in lower case.
std::string Bech32Encode(std::string_view hrp, std::string_view data);
/// The 5-bit groups of a Bech32 text whose checksum holds, or nullopt: mixed
/// case, over 90 characters, no "1", an empty human-readable part, a letter
/// outside the alphabet or a checksum that does not hold.
std::optional<std::pair<std::string, std::string>> Bech32DecodeGroups(std::string_view text);
/// The bytes of a Bech32 text; nullopt also when the groups leave more than
/// four bits, or nonzero bits, over.
std::optional<Bech32Text> Bech32Decode(std::string_view text);

}  // namespace tallimar::seal
