#include "seal/age_seal.h"

#include <gtest/gtest.h>

#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "seal/seal_error.h"

namespace tallimar::seal {
namespace {

TEST(SealAge, EveryRecipientOpensEverySize) {
  Identity a = NewIdentity(), b = NewIdentity();
  // Empty, one short chunk, exactly one full chunk, and three chunks.
  for (size_t size : {size_t{0}, size_t{700}, size_t{65536}, size_t{2 * 65536 + 5}}) {
    SCOPED_TRACE(size);
    std::string text(size, 'x');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    std::string file = SealAge(text, {a.pub, b.pub});
    EXPECT_TRUE(file.starts_with("age-encryption.org/v1\n-> X25519 "));
    for (const Identity& id : {a, b}) {
      OpenResult r = OpenAge(file, {id});
      ASSERT_EQ(r.failure, OpenFailure::kNone) << r.reason;
      EXPECT_EQ(r.plaintext, text);
    }
  }
}

TEST(SealAge, EachSealingIsFresh) {
  Identity a = NewIdentity();
  EXPECT_NE(SealAge("same", {a.pub}), SealAge("same", {a.pub}));
}

TEST(SealAge, RefusesNoRecipientALowOrderKeyAndTooMany) {
  EXPECT_THROW(SealAge("x", {}), SealError);
  PublicKey zero{};
  EXPECT_THROW(SealAge("x", {zero}), SealError);
  EXPECT_THROW(SealAge("x", std::vector<PublicKey>(kMaxRecipients + 1, NewIdentity().pub)),
               SealError);
}

TEST(SealAge, TheMostRecipientsOpenWithTheLastOne) {
  std::vector<PublicKey> keys(kMaxRecipients - 1, NewIdentity().pub);
  Identity last = NewIdentity();
  keys.push_back(last.pub);
  OpenResult r = OpenAge(SealAge("order", keys), {last});
  ASSERT_EQ(r.failure, OpenFailure::kNone) << r.reason;
  EXPECT_EQ(r.plaintext, "order");
}

}  // namespace
}  // namespace tallimar::seal
