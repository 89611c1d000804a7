#include "seal/bech32.h"

#include <cstdint>
#include <vector>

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
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string hrp = folded.substr(0, sep);
  std::string groups;
  std::vector<uint8_t> values = HrpExpand(hrp);
  for (size_t i = sep + 1; i < folded.size(); ++i) {
    int v = CharsetValue(folded[i]);
    if (v < 0) return std::nullopt;
    values.push_back(static_cast<uint8_t>(v));
    groups += static_cast<char>(v);
  }
  if (Polymod(values) != 1) return std::nullopt;
  groups.resize(groups.size() - 6);
  return std::make_pair(hrp, groups);
}

std::optional<Bech32Text> Bech32Decode(std::string_view text) {
  auto decoded = Bech32DecodeGroups(text);
  if (!decoded) return std::nullopt;
  Bech32Text out{decoded->first, {}};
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
  if (bits >= 5 || (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace tallimar::seal
