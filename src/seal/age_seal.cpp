#include "seal/age_seal.h"

#include <sodium.h>

#include "seal/age_format.h"
#include "seal/age_stream.h"
#include "seal/base64.h"
#include "seal/hkdf.h"
#include "seal/seal_error.h"

namespace tallimar::seal {

static_assert(kMaxRecipients * kX25519StanzaBytes < kMaxHeaderBytes / 8,
              "a header of the most recipients must open with room to spare");

namespace {

// "-> X25519 share" and the wrapped file key, for one recipient.
std::string X25519Stanza(const FileKey& fileKey, const PublicKey& recipient) {
  SecretBytes<32> ephemeral;
  randombytes_buf(ephemeral.data(), ephemeral.size());
  uint8_t share[32];
  crypto_scalarmult_base(share, ephemeral.data());
  SecretBytes<32> shared;
  if (crypto_scalarmult(shared.data(), ephemeral.data(), recipient.data()) != 0) {
    throw SealError("a recipient key gives no shared secret (a low-order point)");
  }
  SymmetricKey wrap = WrapKey(shared.data(), share, recipient.data());
  uint8_t body[kFileKeyBytes + kTagBytes];
  const uint8_t zeroNonce[12] = {};
  unsigned long long bodyLen = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(body, &bodyLen, fileKey.data(), fileKey.size(), nullptr,
                                            0, nullptr, zeroNonce, wrap.data());
  // A 32-byte body is 43 characters: one short line, which ends the body.
  return "-> " + std::string(kX25519Type) + " " + Base64Encode(View(share, 32)) + "\n" +
         Base64Encode(View(body, sizeof body)) + "\n";
}

}  // namespace

std::string SealAge(std::string_view plaintext, const std::vector<PublicKey>& recipients) {
  if (recipients.empty()) throw SealError("no recipient to seal to");
  if (recipients.size() > kMaxRecipients)
    throw SealError("more recipients than a record is sealed to");
  EnsureSodium();
  FileKey fileKey;
  randombytes_buf(fileKey.data(), fileKey.size());

  std::string out(kAgeVersionLine);
  out += "\n";
  for (const PublicKey& r : recipients) out += X25519Stanza(fileKey, r);
  out += "---";
  uint8_t mac[32];
  SymmetricKey macKey = HeaderMacKey(fileKey);
  HmacSha256(View(macKey.data(), macKey.size()), out, mac);
  out += " " + Base64Encode(View(mac, sizeof mac)) + "\n";

  uint8_t nonce[kNonceBytes];
  randombytes_buf(nonce, sizeof nonce);
  out += View(nonce, sizeof nonce);
  SymmetricKey key = PayloadKey(fileKey, View(nonce, sizeof nonce));
  const size_t chunks = plaintext.empty() ? 1 : (plaintext.size() + kChunkBytes - 1) / kChunkBytes;
  out.reserve(out.size() + plaintext.size() + chunks * kTagBytes);
  for (size_t i = 0; i < chunks; ++i) {
    std::string_view part = plaintext.substr(i * kChunkBytes, kChunkBytes);
    uint8_t chunkNonce[12];
    ChunkNonce(i, i + 1 == chunks, chunkNonce);
    const size_t at = out.size();
    out.resize(at + part.size() + kTagBytes);
    unsigned long long len = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(reinterpret_cast<uint8_t*>(out.data() + at), &len,
                                              reinterpret_cast<const uint8_t*>(part.data()),
                                              part.size(), nullptr, 0, nullptr, chunkNonce,
                                              key.data());
  }
  return out;
}

}  // namespace tallimar::seal
