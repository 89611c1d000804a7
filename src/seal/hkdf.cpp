#include "seal/hkdf.h"

#include <sodium.h>

#include <algorithm>

#include "seal/seal_error.h"
#include "seal/secret.h"

namespace tallimar::seal {

namespace {

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

void HmacSha256(std::string_view key, std::string_view message, uint8_t out[32]) {
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, Bytes(key), key.size());
  crypto_auth_hmacsha256_update(&st, Bytes(message), message.size());
  crypto_auth_hmacsha256_final(&st, out);
  sodium_memzero(&st, sizeof st);
}

void HkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info, uint8_t* out,
                size_t length) {
  if (length > 255 * 32) throw SealError("HKDF output too long");
  // An empty salt stands for a string of HashLen zeros; HMAC pads its key
  // with zeros anyway, so the two give the same key.
  SecretBytes<32> prk;
  HmacSha256(salt, ikm, prk.data());
  std::string_view prkView(reinterpret_cast<const char*>(prk.data()), prk.size());
  SecretBytes<32> block;
  size_t blockLen = 0;
  size_t done = 0;
  for (uint8_t counter = 1; done < length; ++counter) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, Bytes(prkView), prkView.size());
    crypto_auth_hmacsha256_update(&st, block.data(), blockLen);
    crypto_auth_hmacsha256_update(&st, Bytes(info), info.size());
    crypto_auth_hmacsha256_update(&st, &counter, 1);
    crypto_auth_hmacsha256_final(&st, block.data());
    sodium_memzero(&st, sizeof st);
    blockLen = 32;
    size_t n = std::min<size_t>(32, length - done);
    std::copy_n(block.data(), n, out + done);
    done += n;
  }
}

}  // namespace tallimar::seal
