// age's X25519 keys in their text forms: a recipient "age1…" (the public
// key, Bech32 with "age") and an identity "AGE-SECRET-KEY-1…" (the private
// key, Bech32 with "age-secret-key-", upper case), and the files that list
// them, one a line, with blank lines and "#" comments skipped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seal/secret.h"

namespace tallimar::seal {

using PublicKey = std::array<uint8_t, 32>;

struct Identity {
  SecretBytes<32> secret;
  PublicKey pub{};
};

/// The public key of an "age1…" recipient, or nullopt with `why` set.
std::optional<PublicKey> ParseRecipient(std::string_view text, std::string* why = nullptr);
/// The key of an "AGE-SECRET-KEY-1…" identity, or nullopt with `why` set.
std::optional<Identity> ParseIdentity(std::string_view text, std::string* why = nullptr);

std::string RecipientText(const PublicKey& key);
std::string IdentityText(const Identity& id);
/// A new identity from the system's random source.
Identity NewIdentity();

/// A fault in a key file: the line (from 1; 0 for the file as a whole) and why.
struct KeyFileFault {
  size_t line = 0;
  std::string why;
};

/// The most recipients a record is sealed to: the recipients file may list
/// no more, and a header of this many X25519 stanzas is far inside the
/// bound of the header that opening reads (kMaxHeaderBytes).
inline constexpr size_t kMaxRecipients = 1024;

struct RecipientList {
  std::vector<PublicKey> keys;
  std::optional<KeyFileFault> fault;
};
/// Every recipient of a recipients file; the first line at fault, or a file
/// with none, leaves `fault` set and no keys.
RecipientList ParseRecipientsFile(std::string_view text);

struct IdentityList {
  std::vector<Identity> ids;
  std::optional<KeyFileFault> fault;
};
/// Every identity of an identity file as age-keygen writes it.
IdentityList ParseIdentityFile(std::string_view text);

}  // namespace tallimar::seal
