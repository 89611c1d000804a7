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

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}

std::string Lines(const std::string& line, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += line + "\n";
  return out;
}

TEST(AgeKeys, RecipientsFileOfTheMostRecipients) {
  RecipientList list = ParseRecipientsFile(Lines(RecipientText(NewIdentity().pub), kMaxRecipients));
  ASSERT_FALSE(list.fault) << list.fault->why;
  EXPECT_EQ(list.keys.size(), kMaxRecipients);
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
      {"upper case, which age refuses", "# c\n" + Upper(good), 2, "upper case"},
      {"one over the most", Lines(good, kMaxRecipients + 1), kMaxRecipients + 1, "more than 1024"},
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
  for (const std::string& wrong : {RecipientText(id.pub), Lower(IdentityText(id))}) {
    SCOPED_TRACE(wrong);
    IdentityList bad = ParseIdentityFile("# key\n" + wrong + "\n");
    ASSERT_TRUE(bad.fault);
    EXPECT_EQ(bad.fault->line, 2u);
  }
  std::string why;
  EXPECT_FALSE(ParseIdentity(Lower(IdentityText(id)), &why));
  EXPECT_NE(why.find("lower case"), std::string::npos) << why;
}

}  // namespace
}  // namespace tallimar::seal
