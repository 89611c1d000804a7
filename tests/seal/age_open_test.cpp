#include "seal/age_open.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "seal/age_seal.h"

namespace tallimar::seal {
namespace {

std::string KitDir() {
  const char* src = std::getenv("TALLIMAR_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/seal/testkit";
}

struct Vector {
  std::string name;
  std::multimap<std::string, std::string> keys;
  std::string file;
};

Vector ReadVector(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  Vector v{name, {}, {}};
  size_t pos = 0;
  for (;;) {
    size_t nl = all.find('\n', pos);
    std::string line = all.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) break;
    size_t colon = line.find(": ");
    v.keys.emplace(line.substr(0, colon), line.substr(colon + 2));
  }
  v.file = all.substr(pos);
  return v;
}

std::string Sha256Hex(const std::string& s) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : h) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

OpenFailure ExpectedFailure(const std::string& expect) {
  static const std::map<std::string, OpenFailure> table = {
      {"success", OpenFailure::kNone},
      {"no match", OpenFailure::kNoMatch},
      {"HMAC failure", OpenFailure::kHmac},
      {"header failure", OpenFailure::kHeader},
      {"payload failure", OpenFailure::kPayload}};
  return table.at(expect);
}

const char* Name(OpenFailure f) {
  switch (f) {
    case OpenFailure::kNone:
      return "success";
    case OpenFailure::kHeader:
      return "header failure";
    case OpenFailure::kNoMatch:
      return "no match";
    case OpenFailure::kHmac:
      return "HMAC failure";
    case OpenFailure::kPayload:
      return "payload failure";
  }
  return "?";
}

TEST(OpenAge, PublicTestKitX25519Vectors) {
  const std::string dir = KitDir();
  std::vector<std::string> names;
  if (DIR* dp = opendir(dir.c_str())) {
    while (dirent* e = readdir(dp)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n != "README") names.push_back(n);
    }
    closedir(dp);
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 40u) << "no test kit in " << dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Vector v = ReadVector(dir, name);
    std::vector<Identity> ids;
    for (auto [it, end] = v.keys.equal_range("identity"); it != end; ++it) {
      std::optional<Identity> id = ParseIdentity(it->second);
      ASSERT_TRUE(id);
      ids.push_back(*id);
    }
    OpenResult r = OpenAge(v.file, ids);
    EXPECT_STREQ(Name(r.failure), Name(ExpectedFailure(v.keys.find("expect")->second))) << r.reason;
    // On success, and on a payload failure for what was opened before it.
    if (auto p = v.keys.find("payload"); p != v.keys.end()) {
      EXPECT_EQ(Sha256Hex(r.plaintext), p->second);
    }
  }
}

class SealedFile : public ::testing::Test {
 protected:
  Identity id = NewIdentity();
  const std::string text = "\"CORVANTH\",\"2995\",\"4111111122223333\"\r\nnotification\r\n";
  std::string sealed = SealAge(text, {id.pub});
};

TEST_F(SealedFile, TamperedTruncatedOrWrongKeyNeverOpens) {
  const size_t macAt = sealed.find("\n--- ") + 5;
  struct Case {
    const char* name;
    std::string file;
    std::vector<Identity> ids;
    OpenFailure failure;
  };
  std::string macChanged = sealed;
  macChanged[macAt] = macChanged[macAt] == 'A' ? 'B' : 'A';
  std::string stanzaChanged = sealed;
  stanzaChanged.insert(sealed.find("\n---") + 1, "-> grease x\n\n");
  std::string payloadChanged = sealed;
  payloadChanged[payloadChanged.size() - 20] ^= 1;
  const Case cases[] = {
      {"header MAC changed", macChanged, {id}, OpenFailure::kHmac},
      {"stanza added", stanzaChanged, {id}, OpenFailure::kHmac},
      {"payload byte changed", payloadChanged, {id}, OpenFailure::kPayload},
      {"payload cut short", sealed.substr(0, sealed.size() - 1), {id}, OpenFailure::kPayload},
      {"payload extended", sealed + "x", {id}, OpenFailure::kPayload},
      {"header cut short", sealed.substr(0, macAt), {id}, OpenFailure::kHeader},
      {"wrong key", sealed, {NewIdentity()}, OpenFailure::kNoMatch},
      {"not age", "BBSTALLY\r\n", {id}, OpenFailure::kHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenResult r = OpenAge(c.file, c.ids);
    EXPECT_STREQ(Name(r.failure), Name(c.failure)) << r.reason;
    EXPECT_EQ(r.plaintext.find("4111111122223333"), std::string::npos);
  }
}

}  // namespace
}  // namespace tallimar::seal
