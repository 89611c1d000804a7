#include "order/sealing.h"

#include <gtest/gtest.h>

#include "order_fixture.h"
#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;
namespace {

class SealingTest : public OrderTest {
 protected:
  // The error number ReadRecipients throws and its text, or 0 when it returns.
  std::pair<int, std::string> Refusal() {
    try {
      ReadRecipients(d);
    } catch (const DosError& e) {
      // The error log names the operation and the file, never "Line 0".
      EXPECT_NE(e.failed.find("tallimar.recipients"), std::string::npos) << e.failed;
      return {e.number, e.detail};
    }
    return {0, ""};
  }
  std::string a = seal::RecipientText(seal::NewIdentity().pub);
  std::string b = seal::RecipientText(seal::NewIdentity().pub);
};

TEST_F(SealingTest, WithoutARecipientsFileOrdersStayInTheClear) {
  EXPECT_FALSE(ReadRecipients(d).has_value());
  LoadRecipients(od);
  EXPECT_TRUE(od.os.Recipients.empty());
}

TEST_F(SealingTest, RecipientsFileFoundByItsNameInAnyCase) {
  t.files.Put("TALLIMAR.RECIPIENTS", "# keys\r\n" + a + "\r\n" + b + "\r\n", 0600);
  LoadRecipients(od);
  ASSERT_EQ(od.os.Recipients.size(), 2u);
  EXPECT_EQ(seal::RecipientText(od.os.Recipients[1]), b);

  t.env.vars["GATEWRIGHT_RECIPIENTS"] = "KEYS\\ORDERS.TXT";
  t.files.Put("keys/orders.txt", a + "\n", 0400);
  LoadRecipients(od);
  EXPECT_EQ(od.os.Recipients.size(), 1u);
}

TEST_F(SealingTest, UnfitRecipientsFilesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    unsigned mode;
    bool foreign;
    int read_error;  // the file system's failure to read it, as the file service reports it
    int number;
    const char* names;
  };
  const Case cases[] = {
      {"bad line", "# keys\n" + a + "\nage1nonsense\n", 0600, false, 0, 2,
       "tallimar.recipients line 3"},
      {"no recipient", "# none yet\n", 0600, false, 0, 2,
       "tallimar.recipients: holds no recipient"},
      {"group may write", a, 0660, false, 0, 70, "tallimar.recipients"},
      {"another account's", a, 0600, true, 0, 70, "tallimar.recipients"},
      // Only "no such file" means sealing is off.
      {"a link to itself", a, 0600, false, 76, 76, "recipients file"},
      {"in a folder this account cannot search", a, 0600, false, 70, 70, "recipients file"},
      {"a link to nowhere", a, 0600, false, 53, 53, "recipients file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.files.Put("tallimar.recipients", c.text, c.mode);
    t.files.files["tallimar.recipients"].foreign = c.foreign;
    t.files.read_errors.clear();
    if (c.read_error != 0) t.files.read_errors["tallimar.recipients"] = c.read_error;
    auto [number, detail] = Refusal();
    EXPECT_EQ(number, c.number);
    EXPECT_NE(detail.find(c.names), std::string::npos) << detail;
  }
  // A file named for sealing that is not there is no reason to record in the clear.
  t.files.files.clear();
  t.files.read_errors.clear();
  t.env.vars["GATEWRIGHT_RECIPIENTS"] = "orders.recipients";
  try {
    ReadRecipients(d);
    ADD_FAILURE() << "a named file that is missing was taken as absent";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_NE(e.detail.find("orders.recipients"), std::string::npos);
    EXPECT_EQ(e.failed, "find orders.recipients");
  }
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
