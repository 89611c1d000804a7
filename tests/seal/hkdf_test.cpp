#include "seal/hkdf.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimar::seal {
namespace {

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::string Range(int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(c);
  return s;
}

TEST(HkdfSha256, Rfc5869Vectors) {
  struct Case {
    const char* name;
    std::string ikm, salt, info;
    const char* okm;
  };
  const Case cases[] = {
      {"basic", std::string(22, '\x0b'), Range(0x00, 0x0c), Range(0xf0, 0xf9),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"longer inputs and outputs", Range(0x00, 0x4f), Range(0x60, 0xaf), Range(0xb0, 0xff),
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c6"
       "5e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"no salt, no info", std::string(22, '\x0b'), "", "",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = FromHex(c.okm);
    std::string got(want.size(), '\0');
    HkdfSha256(c.ikm, c.salt, c.info, reinterpret_cast<uint8_t*>(got.data()), got.size());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace tallimar::seal
