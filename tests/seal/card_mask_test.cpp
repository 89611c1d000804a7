#include "seal/card_mask.h"

#include <gtest/gtest.h>

namespace tallimar::seal {
namespace {

TEST(MaskCardNumber, SixStayHiddenDashesKept) {
  struct Case {
    const char* number;
    const char* masked;
  };
  for (const Case& c : {
           Case{"4111111111111111", "411111******1111"},
           Case{"4111-1111-1111-1111", "4111-11**-****-1111"},
           Case{"6011000990139424000", "601100*********4000"},
           // Fewer than 16 digits: the first six would leave too few hidden.
           Case{"378282246310005", "***********0005"},
           Case{"3782-822463-10005", "****-******-*0005"},
           Case{"4222222222222", "*********2222"},
           Case{"4222-222-222-222", "****-***-**2-222"},
       }) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(MaskCardNumber(c.number), c.masked);
  }
}

}  // namespace
}  // namespace tallimar::seal
