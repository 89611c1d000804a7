#include "seal/age_keys.h"

#include <gtest/gtest.h>

#include "seal/bech32.h"

namespace tallimar::seal {
namespace {

// The identity of the public test kit, and its recipient as age-keygen -y gives it.
constexpr const char* kKitIdentity =
    "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";

TEST(AgeKeys, IdentityAndRecipientRoundTrip) {
  std::optional<Identity> id = ParseIdentity(kKitIdentity);
  ASSERT_TRUE(id);
  EXPECT_EQ(IdentityText(*id), kKitIdentity);
  std::string recipient = RecipientText(id->pub);
  EXPECT_TRUE(recipient.starts_with("age1"));
  EXPECT_EQ(recipient.size(), 62u);
  std::optional<PublicKey> key = ParseRecipient(recipient);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, id->pub);

  Identity fresh = NewIdentity();
  std::optional<Identity> again = ParseIdentity(IdentityText(fresh));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pub, fresh.pub);
}

TEST(AgeKeys, RecipientsFileTakesEveryKeyAndSkipsCommentsAndBlanks) {
  std::string a = RecipientText(NewIdentity().pub), b = RecipientText(NewIdentity().pub);
  RecipientList list =
      ParseRecipientsFile("# created: today\r\n" + a + "\r\n\n   \n  " + b + "  \n# the end");
  ASSERT_FALSE(list.fault) << list.fault->why;
  ASSERT_EQ(list.keys.size(), 2u);
  EXPECT_EQ(RecipientText(list.keys[1]), b);
}

TEST(AgeKeys, RecipientsFileFaultNamesTheLine) {
  Identity id = NewIdentity();
  const std::string good = RecipientText(id.pub);
  std::string corrupted = good;
  corrupted[10] = corrupted[10] == 'q' ? 'p' : 'q';
  struct Case {
    const char* name;
    std::string text;
    size_t line;
    const char* why;  // a word the reason holds
  };
  const Case cases[] = {
      {"empty", "", 0, "no recipient"},
      {"only comments", "# nothing\n\n", 0, "no recipient"},
      {"checksum", good + "\n" + corrupted + "\n", 2, "checksum"},
      {"other key type", "# c\nssh-ed25519 AAAAC3NzaC1lZDI1NTE5 sysop\n", 2, "not an age"},
      {"short key", "\n\n" + Bech32Encode("age", std::string(31, 'k')), 3, "32-byte"},
      {"other prefix", Bech32Encode("agf", std::string(32, 'k')), 1, "not an age"},
      {"secret key", IdentityText(id), 1, "secret key"},
      {"low-order point", Bech32Encode("age", std::string(32, '\0')), 1, "low-order"},
      {"two on a line", good + " " + good, 1, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecipientList list = ParseRecipientsFile(c.text);
    ASSERT_TRUE(list.fault);
    EXPECT_EQ(list.fault->line, c.line);
    EXPECT_NE(list.fault->why.find(c.why), std::string::npos) << list.fault->why;
    EXPECT_TRUE(list.keys.empty());
  }
}

TEST(AgeKeys, IdentityFileAsAgeKeygenWritesIt) {
  Identity id = NewIdentity();
  IdentityList list =
      ParseIdentityFile("# created: 2026-12-24T12:00:00Z\n# public key: " + RecipientText(id.pub) +
                        "\n" + IdentityText(id) + "\n");
  ASSERT_FALSE(list.fault);
  ASSERT_EQ(list.ids.size(), 1u);
  EXPECT_EQ(list.ids[0].pub, id.pub);
  IdentityList bad = ParseIdentityFile("# key\n" + RecipientText(id.pub) + "\n");
  ASSERT_TRUE(bad.fault);
  EXPECT_EQ(bad.fault->line, 2u);
}

}  // namespace
}  // namespace tallimar::seal
