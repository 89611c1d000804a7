// The pieces of age's key schedule and STREAM payload that sealing and
// opening share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "seal/secret.h"

namespace tallimar::seal {

using FileKey = SecretBytes<16>;
using SymmetricKey = SecretBytes<32>;

std::string_view View(const uint8_t* p, size_t n);

/// The key of the header MAC: HKDF(file key, no salt, "header").
SymmetricKey HeaderMacKey(const FileKey& fileKey);
/// The payload key: HKDF(file key, the payload nonce, "payload").
SymmetricKey PayloadKey(const FileKey& fileKey, std::string_view nonce);
/// The X25519 wrapping key: HKDF(shared secret, share || recipient, label).
SymmetricKey WrapKey(const uint8_t shared[32], const uint8_t share[32], const uint8_t pub[32]);
/// The 12-byte nonce of chunk `counter`: the counter big-endian, then 1 for the last chunk.
void ChunkNonce(uint64_t counter, bool last, uint8_t nonce[12]);

}  // namespace tallimar::seal
