#include "seal/age_stream.h"

#include <string>

#include "seal/age_format.h"
#include "seal/hkdf.h"

namespace tallimar::seal {

std::string_view View(const uint8_t* p, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

SymmetricKey HeaderMacKey(const FileKey& fileKey) {
  SymmetricKey k;
  HkdfSha256(View(fileKey.data(), fileKey.size()), "", "header", k.data(), k.size());
  return k;
}

SymmetricKey PayloadKey(const FileKey& fileKey, std::string_view nonce) {
  SymmetricKey k;
  HkdfSha256(View(fileKey.data(), fileKey.size()), nonce, "payload", k.data(), k.size());
  return k;
}

SymmetricKey WrapKey(const uint8_t shared[32], const uint8_t share[32], const uint8_t pub[32]) {
  std::string salt(View(share, 32));
  salt += View(pub, 32);
  SymmetricKey k;
  HkdfSha256(View(shared, 32), salt, kX25519Info, k.data(), k.size());
  return k;
}

void ChunkNonce(uint64_t counter, bool last, uint8_t nonce[12]) {
  for (int i = 10; i >= 0; --i) {
    nonce[i] = static_cast<uint8_t>(counter & 0xFF);
    counter >>= 8;
  }
  nonce[11] = last ? 1 : 0;
}

}  // namespace tallimar::seal
