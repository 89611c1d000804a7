#include "seal/age_open.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "seal/age_armor.h"
#include "seal/age_format.h"
#include "seal/age_seal.h"
#include "seal/age_stream.h"
#include "seal/base64.h"
#include "seal/hkdf.h"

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

// The age file of a vector, decompressed where the kit stored it so.
std::string AgeFileOf(const Vector& v) {
  auto c = v.keys.find("compressed");
  if (c == v.keys.end()) return v.file;
  EXPECT_EQ(c->second, "zlib");
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(v.file.data()));
  z.avail_in = static_cast<uInt>(v.file.size());
  std::string out;
  int rc = Z_OK;
  while (rc == Z_OK) {
    char buf[65536];
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

const char* Name(OpenFailure f) {
  switch (f) {
    case OpenFailure::kNone:
      return "success";
    case OpenFailure::kHeader:
      return "header failure";
    case OpenFailure::kNoMatch:
      return "no match";
    case OpenFailure::kPassphrase:
      return "passphrase";
    case OpenFailure::kHmac:
      return "HMAC failure";
    case OpenFailure::kPayload:
      return "payload failure";
  }
  return "?";
}

// Header faults inside a post-quantum stanza, a type this door passes over
// unread: its file is one no identity here opens.
const std::set<std::string> kUnreadStanzaFaults = {
    "hybrid_extra_argument", "hybrid_identity",  "hybrid_long_file_key",
    "hybrid_long_share",     "hybrid_low_order", "hybrid_not_canonical_enc",
    "hybrid_short_share",
};

// What this door answers for a vector. With X25519 identities, the kit's
// own answer (an armor failure is a header failure here). A passphrase is no
// key this door takes: a well-formed file sealed with one is named so, and
// one with a post-quantum identity opens with none of ours.
std::string Expected(const Vector& v, const std::string& file) {
  std::string expect = v.keys.find("expect")->second;
  if (expect == "armor failure") expect = "header failure";
  if (v.keys.count("passphrase") && expect != "header failure") {
    std::string why;
    const std::string binary = IsArmored(file) ? Dearmor(file, why).value_or("") : file;
    return binary.find("\n-> scrypt ") != std::string::npos ? "passphrase" : "no match";
  }
  const bool pq = std::any_of(v.keys.begin(), v.keys.end(), [](const auto& kv) {
    return kv.first == "identity" && kv.second.starts_with("AGE-SECRET-KEY-PQ-");
  });
  if (pq && (expect != "header failure" || kUnreadStanzaFaults.count(v.name))) return "no match";
  return expect;
}

TEST(OpenAge, ThePublicTestKitWhole) {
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
  ASSERT_EQ(names.size(), 143u) << "the test kit is not whole in " << dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Vector v = ReadVector(dir, name);
    std::vector<Identity> ids;
    for (auto [it, end] = v.keys.equal_range("identity"); it != end; ++it) {
      if (std::optional<Identity> id = ParseIdentity(it->second)) {
        ids.push_back(*id);
      } else {
        EXPECT_TRUE(it->second.starts_with("AGE-SECRET-KEY-PQ-")) << it->second;
      }
    }
    const std::string file = AgeFileOf(v);
    OpenResult r = OpenAge(file, ids);
    const std::string expected = Expected(v, file);
    EXPECT_EQ(Name(r.failure), expected) << r.reason;
    if (expected == "success") {
      EXPECT_EQ(Sha256Hex(r.plaintext), v.keys.find("payload")->second);
    } else if (expected == "payload failure") {
      // What was released before the failure: the kit's, or a part of it
      // that ends on a chunk's end (its chunks all authenticated).
      const bool whole = Sha256Hex(r.plaintext) == v.keys.find("payload")->second;
      EXPECT_TRUE(whole || r.plaintext.size() % kChunkBytes == 0) << r.plaintext.size();
    } else {
      EXPECT_EQ(r.plaintext, "");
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

// `sealed` (made by SealAge for `id`) with `extra` before its MAC line and the
// MAC made anew, as a sender that writes other stanzas would.
std::string WithStanzas(const std::string& sealed, const Identity& id, const std::string& extra) {
  const size_t stanza = sealed.find("\n-> X25519 ") + 11;
  const std::string share = *Base64Decode(sealed.substr(stanza, 43));
  const std::string body = *Base64Decode(sealed.substr(stanza + 44, 43));
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  SecretBytes<32> shared;
  EXPECT_EQ(crypto_scalarmult(shared.data(), id.secret.data(), bytes(share)), 0);
  SymmetricKey wrap = WrapKey(shared.data(), bytes(share), id.pub.data());
  FileKey fileKey;
  const uint8_t zeroNonce[12] = {};
  EXPECT_EQ(
      crypto_aead_chacha20poly1305_ietf_decrypt(fileKey.data(), nullptr, nullptr, bytes(body),
                                                body.size(), nullptr, 0, zeroNonce, wrap.data()),
      0);
  const size_t macLine = sealed.find("\n---") + 1;
  std::string header = sealed.substr(0, macLine) + extra + "---";
  uint8_t mac[32];
  SymmetricKey macKey = HeaderMacKey(fileKey);
  HmacSha256(View(macKey.data(), macKey.size()), header, mac);
  return header + " " + Base64Encode(View(mac, 32)) + sealed.substr(sealed.find('\n', macLine));
}

TEST_F(SealedFile, UnknownStanzasOfAnySizeArePassedOverWithinTheHeaderBound) {
  const std::string line64(64, 'A');
  std::string many;
  for (int i = 0; i < 1100; ++i) many += "-> grease-" + std::to_string(i) + "\n\n";
  std::string longBody;
  for (int i = 0; i < 70; ++i) longBody += line64 + "\n";
  struct Case {
    const char* name;
    std::string extra;
    OpenFailure failure;
    const char* why;  // a word of the reason
  };
  const Case cases[] = {
      {"70 body lines", "-> grease\n" + longBody + "AAAA\n", OpenFailure::kNone, ""},
      {"a 9,000-character argument", "-> grease " + std::string(9000, 'x') + "\n\n",
       OpenFailure::kNone, ""},
      {"1,100 stanzas", many, OpenFailure::kNone, ""},
      {"an argument past the bound", "-> grease " + std::string(kMaxHeaderBytes, 'x') + "\n\n",
       OpenFailure::kHeader, "larger than 1 MiB"},
      {"a body past the bound", "-> grease\n" + longBody + std::string(kMaxHeaderBytes, 'A'),
       OpenFailure::kHeader, "larger than 1 MiB"},
      {"a body line too long", "-> grease\n" + line64 + "AAAA\n\n", OpenFailure::kHeader,
       "longer than 64"},
      {"a CR LF line", "-> grease\r\n\n", OpenFailure::kHeader, "CR LF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenResult r = OpenAge(WithStanzas(sealed, id, c.extra), {id});
    EXPECT_STREQ(Name(r.failure), Name(c.failure)) << r.reason;
    EXPECT_NE(r.reason.find(c.why), std::string::npos) << r.reason;
    if (c.failure == OpenFailure::kNone) {
      EXPECT_EQ(r.plaintext, text);
    }
  }
}

}  // namespace
}  // namespace tallimar::seal
