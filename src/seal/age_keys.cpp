#include "seal/age_keys.h"

#include <sodium.h>

#include <algorithm>

#include "seal/bech32.h"

namespace tallimar::seal {

namespace {

constexpr std::string_view kRecipientHrp = "age";
constexpr std::string_view kIdentityHrp = "age-secret-key-";

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

std::string_view TrimmedLine(std::string_view line) {
  // Sysops edit these files on any system and paste keys with blanks around.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// Every line that is not blank or a comment, with its number from 1.
template <class F>
void ForEachKeyLine(std::string_view text, F&& f) {
  size_t number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    line = TrimmedLine(line);
    if (line.empty() || line.front() == '#') continue;
    if (!f(number, line)) return;
  }
}

}  // namespace

std::optional<PublicKey> ParseRecipient(std::string_view text, std::string* why) {
  if (StartsWithNoCase(text, kIdentityHrp)) {
    Fail(why,
         "a secret key (AGE-SECRET-KEY-1...), which must never be on this host: put the "
         "public age1... line of it here instead");
    return std::nullopt;
  }
  if (!StartsWithNoCase(text, "age1")) {
    Fail(why, "not an age X25519 recipient (age1...)");
    return std::nullopt;
  }
  // age reads a recipient in lower case only, so a file that works here works with age.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    Fail(why, "an age1... recipient in upper case, which age refuses: write it in lower case");
    return std::nullopt;
  }
  std::optional<Bech32Text> b = Bech32Decode(text);
  if (!b) {
    Fail(why, "not a valid age1... recipient: a letter is wrong or missing (Bech32 checksum)");
    return std::nullopt;
  }
  if (b->hrp != kRecipientHrp || b->data.size() != 32) {
    Fail(why, "not an age X25519 recipient: it does not carry a 32-byte key");
    return std::nullopt;
  }
  PublicKey key;
  std::copy_n(reinterpret_cast<const uint8_t*>(b->data.data()), 32, key.begin());
  // A low-order point gives every sender the same shared secret: found here,
  // at start, rather than when an order is to be sealed to it.
  EnsureSodium();
  SecretBytes<32> probe, shared;
  randombytes_buf(probe.data(), probe.size());
  if (crypto_scalarmult(shared.data(), probe.data(), key.data()) != 0) {
    Fail(why, "not a usable X25519 key (a low-order point)");
    return std::nullopt;
  }
  return key;
}

std::optional<Identity> ParseIdentity(std::string_view text, std::string* why) {
  if (!StartsWithNoCase(text, kIdentityHrp)) {
    Fail(why, "not an age identity (AGE-SECRET-KEY-1...)");
    return std::nullopt;
  }
  // age reads an identity in upper case only, as age-keygen writes it.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    Fail(why, "an identity in lower case, which age refuses: write it in upper case");
    return std::nullopt;
  }
  std::optional<Bech32Text> b = Bech32Decode(text);
  if (!b) {
    Fail(why, "not a valid AGE-SECRET-KEY-1... line: a letter is wrong or missing");
    return std::nullopt;
  }
  if (b->hrp != kIdentityHrp || b->data.size() != 32) {
    Wipe(b->data);
    Fail(why, "not an X25519 identity: it does not carry a 32-byte key");
    return std::nullopt;
  }
  EnsureSodium();
  Identity id;
  std::copy_n(reinterpret_cast<const uint8_t*>(b->data.data()), 32, id.secret.data());
  Wipe(b->data);
  crypto_scalarmult_base(id.pub.data(), id.secret.data());
  return id;
}

std::string RecipientText(const PublicKey& key) {
  return Bech32Encode(kRecipientHrp,
                      std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

std::string IdentityText(const Identity& id) {
  std::string text = Bech32Encode(
      kIdentityHrp, std::string_view(reinterpret_cast<const char*>(id.secret.data()), 32));
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  return text;
}

Identity NewIdentity() {
  EnsureSodium();
  Identity id;
  randombytes_buf(id.secret.data(), 32);
  crypto_scalarmult_base(id.pub.data(), id.secret.data());
  return id;
}

RecipientList ParseRecipientsFile(std::string_view text) {
  RecipientList out;
  ForEachKeyLine(text, [&](size_t number, std::string_view line) {
    std::string why;
    std::optional<PublicKey> key = ParseRecipient(line, &why);
    if (!key) {
      out.fault = KeyFileFault{number, why};
      return false;
    }
    if (out.keys.size() == kMaxRecipients) {
      out.fault = KeyFileFault{number, "more than " + std::to_string(kMaxRecipients) +
                                           " recipients, the most a sealed record is made for"};
      return false;
    }
    out.keys.push_back(*key);
    return true;
  });
  if (out.fault) {
    out.keys.clear();
  } else if (out.keys.empty()) {
    out.fault = KeyFileFault{0, "holds no recipient (age1... line)"};
  }
  return out;
}

IdentityList ParseIdentityFile(std::string_view text) {
  IdentityList out;
  ForEachKeyLine(text, [&](size_t number, std::string_view line) {
    std::string why;
    std::optional<Identity> id = ParseIdentity(line, &why);
    if (!id) {
      out.fault = KeyFileFault{number, why};
      return false;
    }
    out.ids.push_back(*id);
    return true;
  });
  if (out.fault) {
    out.ids.clear();
  } else if (out.ids.empty()) {
    out.fault = KeyFileFault{0, "holds no identity (AGE-SECRET-KEY-1... line)"};
  }
  return out;
}

}  // namespace tallimar::seal
