// The base64 of the age header: the standard alphabet without padding, and
// only the canonical form is read (unused low bits zero), so one value has
// one spelling and the header MAC covers exactly what was parsed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallimar::seal {

std::string Base64Encode(std::string_view bytes);
/// The bytes, or nullopt for padding, a character outside the alphabet, a
/// length that no byte count gives, or nonzero unused bits.
std::optional<std::string> Base64Decode(std::string_view text);
/// The same with the standard padding, which must then be there: "=" or "=="
/// as the length asks, and nowhere else (the armored file's lines).
std::optional<std::string> Base64DecodePadded(std::string_view text);

}  // namespace tallimar::seal
