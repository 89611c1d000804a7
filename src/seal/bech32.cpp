#include "seal/bech32.h"

#include <cstdint>
#include <vector>

#include "seal/secret.h"

namespace tallimar::seal {

namespace {

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr size_t kMaxLength = 90;

uint32_t Polymod(const std::vector<uint8_t>& values) {
  constexpr uint32_t kGen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  uint32_t chk = 1;
  for (uint8_t v : values) {
    uint32_t top = chk >> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) chk ^= kGen[i];
    }
  }
  return chk;
}

std::vector<uint8_t> HrpExpand(std::string_view hrp) {
  std::vector<uint8_t> out;
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) >> 5);
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) & 31);
  return out;
}

int CharsetValue(char c) {
  for (int i = 0; i < 32; ++i) {
    if (kCharset[i] == c) return i;
  }
  return -1;
}

}  // namespace

std::string Bech32Encode(std::string_view hrp, std::string_view data) {
  std::vector<uint8_t> groups;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : data) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      groups.push_back((acc >> bits) & 31);
    }
  }
  if (bits > 0) groups.push_back((acc << (5 - bits)) & 31);
  std::vector<uint8_t> values = HrpExpand(hrp);
  values.insert(values.end(), groups.begin(), groups.end());
  values.insert(values.end(), 6, 0);
  uint32_t mod = Polymod(values) ^ 1;
  std::string out(hrp);
  out += '1';
  for (uint8_t g : groups) out += kCharset[g];
  for (int i = 0; i < 6; ++i) out += kCharset[(mod >> (5 * (5 - i))) & 31];
  return out;
}

// The decoders leave no copy of what they read in memory they give back: an
// identity's text is a secret key. Every buffer is sized once and wiped.
std::optional<std::pair<std::string, std::string>> Bech32DecodeGroups(std::string_view text) {
  if (text.size() > kMaxLength) return std::nullopt;
  bool lower = false, upper = false;
  for (char c : text) {
    if (c < 33 || c > 126) return std::nullopt;
    if (c >= 'a' && c <= 'z') lower = true;
    if (c >= 'A' && c <= 'Z') upper = true;
  }
  if (lower && upper) return std::nullopt;
  size_t sep = text.rfind('1');
  if (sep == std::string_view::npos || sep == 0 || sep + 7 > text.size()) return std::nullopt;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string hrp;
  for (char c : text.substr(0, sep)) hrp += fold(c);
  std::vector<uint8_t> values = HrpExpand(hrp);
  values.reserve(values.size() + text.size());
  std::string groups;
  groups.reserve(kMaxLength + 1);
  bool ok = true;
  for (size_t i = sep + 1; i < text.size() && ok; ++i) {
    int v = CharsetValue(fold(text[i]));
    ok = v >= 0;
    values.push_back(static_cast<uint8_t>(v));
    groups += static_cast<char>(v);
  }
  ok = ok && Polymod(values) == 1;
  WipeBytes(values.data(), values.size());
  if (!ok) {
    Wipe(groups);
    return std::nullopt;
  }
  groups.resize(groups.size() - 6);
  return std::make_pair(std::move(hrp), std::move(groups));
}

std::optional<Bech32Text> Bech32Decode(std::string_view text) {
  auto decoded = Bech32DecodeGroups(text);
  if (!decoded) return std::nullopt;
  Bech32Text out{decoded->first, {}};
  out.data.reserve(kMaxLength);
  uint32_t acc = 0;
  int bits = 0;
  for (char g : decoded->second) {
    acc = (acc << 5) | static_cast<uint8_t>(g);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.data += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  Wipe(decoded->second);
  const bool ok = bits < 5 && (acc & ((1u << bits) - 1)) == 0;
  WipeBytes(&acc, sizeof acc);
  if (!ok) {
    Wipe(out.data);
    return std::nullopt;
  }
  return out;
}

}  // namespace tallimar::seal
