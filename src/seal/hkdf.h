// HKDF-SHA-256 (RFC 5869) on libsodium's HMAC-SHA-256: extract with the salt
// as the key, then expand with the info and a counter byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallimar::seal {

/// Fills `out[0..length)` (at most 255 × 32 bytes) from the input key
/// material, salt and info.
void HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info, uint8_t* out,
                size_t length);

/// HMAC-SHA-256 of `message` under a key of any length.
void HmacSha256(std::string_view key, std::string_view message, uint8_t out[32]);

}  // namespace tallimar::seal
