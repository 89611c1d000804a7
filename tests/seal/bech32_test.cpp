#include "seal/bech32.h"

#include <gtest/gtest.h>

#include <string>

namespace tallimar::seal {
namespace {

TEST(Bech32, Bip173ValidChecksums) {
  // The 90-character limit itself: "11", 82 "q" and the checksum.
  for (
      const char* text :
      {"A12UEL5L", "a12uel5l",
       "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
       "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
       "11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j",
       "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", "?1ezyfcl"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Bech32DecodeGroups(text).has_value());
  }
}

TEST(Bech32, Bip173InvalidStrings) {
  const std::string cases[] = {
      std::string("\x20") + "1nwldj5",  // a character below the range in the HRP
      std::string("\x7f") + "1axkwrx",
      std::string("\x80") + "1eym55h",
      "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx",
      "pzry9x0s0muk",   // no separator
      "1pzry9x0s0muk",  // empty HRP
      "x1b4n0q5v",      // a letter outside the alphabet
      "li1dgmt3",       // checksum too short
      std::string("de1lg7wt") + "\xff",
      "A1G7SGD8",  // checksum made over the upper-case HRP
      "10a06t8",   // empty HRP
      "1qzzfhee",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Bech32DecodeGroups(text).has_value());
  }
}

TEST(Bech32, RoundTripAndCorruptedChecksum) {
  const std::string data = "\x00\x01\x02\xfe\xff sealed";
  std::string text = Bech32Encode("age", data);
  std::optional<Bech32Text> back = Bech32Decode(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->hrp, "age");
  EXPECT_EQ(back->data, data);
  for (size_t i = 4; i < text.size(); ++i) {
    std::string bad = text;
    bad[i] = bad[i] == 'q' ? 'p' : 'q';
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Bech32Decode(bad).has_value());
  }
  std::string mixed = text;
  mixed[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[5])));
  if (mixed != text) {
    EXPECT_FALSE(Bech32Decode(mixed).has_value());
  }
}

}  // namespace
}  // namespace tallimar::seal
