#include "seal/base64.h"

#include <gtest/gtest.h>

namespace tallimar::seal {
namespace {

TEST(Base64, UnpaddedRoundTrips) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  for (const Case& c :
       {Case{"", ""}, Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"},
        Case{"foob", "Zm9vYg"}, Case{"fooba", "Zm9vYmE"}, Case{"foobar", "Zm9vYmFy"}}) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), std::string(c.bytes));
  }
}

TEST(Base64, OnlyTheCanonicalFormIsRead) {
  for (const char* text : {"Zg==", "Zh", "Zm9=", "Z", "Zm9v\n", "Zm-v", "Zm9vY"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text).has_value());
  }
}

}  // namespace
}  // namespace tallimar::seal
