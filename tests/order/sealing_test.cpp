#include "order/sealing.h"

#include <gtest/gtest.h>

#include "door_end.h"
#include "order_fixture.h"

namespace tallimar {
namespace {

class SealingTest : public OrderTest {
 protected:
  // The error number ReadRecipients throws and its text, or 0 when it returns.
  std::pair<int, std::string> Refusal() {
    try {
      ReadRecipients(d);
    } catch (const DosError& e) {
      return {e.number, e.detail};
    }
    return {0, ""};
  }
  std::string a = seal::RecipientText(seal::NewIdentity().pub);
  std::string b = seal::RecipientText(seal::NewIdentity().pub);
};

TEST_F(SealingTest, WithoutARecipientsFileOrdersStayInTheClear) {
  EXPECT_FALSE(ReadRecipients(d).has_value());
  LoadRecipients(d);
  EXPECT_TRUE(d.os.Recipients.empty());
}

TEST_F(SealingTest, RecipientsFileFoundByItsNameInAnyCase) {
  t.files.Put("TALLIMAR.RECIPIENTS", "# keys\r\n" + a + "\r\n" + b + "\r\n", 0600);
  LoadRecipients(d);
  ASSERT_EQ(d.os.Recipients.size(), 2u);
  EXPECT_EQ(seal::RecipientText(d.os.Recipients[1]), b);

  t.env.vars["GATEWRIGHT_RECIPIENTS"] = "KEYS\\ORDERS.TXT";
  t.files.Put("keys/orders.txt", a + "\n", 0400);
  LoadRecipients(d);
  EXPECT_EQ(d.os.Recipients.size(), 1u);
}

TEST_F(SealingTest, UnfitRecipientsFilesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    unsigned mode;
    bool foreign;
    int number;
    const char* names;
  };
  const Case cases[] = {
      {"bad line", "# keys\n" + a + "\nage1nonsense\n", 0600, false, 2,
       "tallimar.recipients line 3"},
      {"no recipient", "# none yet\n", 0600, false, 2, "tallimar.recipients: holds no recipient"},
      {"group may write", a, 0660, false, 70, "tallimar.recipients"},
      {"another account's", a, 0600, true, 70, "tallimar.recipients"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.files.Put("tallimar.recipients", c.text, c.mode);
    t.files.files["tallimar.recipients"].foreign = c.foreign;
    auto [number, detail] = Refusal();
    EXPECT_EQ(number, c.number);
    EXPECT_NE(detail.find(c.names), std::string::npos) << detail;
  }
  // A file named for sealing that is not there is no reason to record in the clear.
  t.files.files.clear();
  t.env.vars["GATEWRIGHT_RECIPIENTS"] = "orders.recipients";
  auto [number, detail] = Refusal();
  EXPECT_EQ(number, 53);
  EXPECT_NE(detail.find("orders.recipients"), std::string::npos);
}

TEST(SealedRecordPath, StampNodeAndRandomTag) {
  std::string p = SealedRecordPath("12-24-2026", "09:05:07", 12);
  ASSERT_EQ(p.size(), std::string("sealed/20261224-090507-node12-abc123.age").size()) << p;
  EXPECT_TRUE(p.starts_with("sealed/20261224-090507-node12-"));
  EXPECT_TRUE(p.ends_with(".age"));
  EXPECT_NE(p, SealedRecordPath("12-24-2026", "09:05:07", 12));
}

}  // namespace
}  // namespace tallimar
