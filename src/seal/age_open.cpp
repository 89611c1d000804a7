#include "seal/age_open.h"

#include <sodium.h>

#include <algorithm>
#include <optional>

#include "seal/age_format.h"
#include "seal/age_stream.h"
#include "seal/base64.h"
#include "seal/hkdf.h"

namespace tallimar::seal {

namespace {

// Far above any header line of a real file (the longest, a post-quantum
// stanza's argument, is under 2,000 characters); a stanza of more body lines
// than this is none that any recipient type writes.
constexpr size_t kMaxLine = 8192;
constexpr size_t kMaxBodyLines = 64;
constexpr size_t kMaxStanzas = 1024;

struct Stanza {
  std::vector<std::string> args;  // the type first
  std::string body;
};

struct Header {
  std::vector<Stanza> stanzas;
  std::string_view macInput;  // the header up to and including "---"
  std::string mac;
  size_t end = 0;  // offset of the payload
};

struct Failed {
  OpenFailure failure;
  std::string reason;
};

class HeaderParser {
 public:
  explicit HeaderParser(std::string_view file) : file_(file) {}

  std::optional<Header> Parse(Failed& failed) {
    auto fail = [&](std::string why) {
      failed = Failed{OpenFailure::kHeader, std::move(why)};
      return std::nullopt;
    };
    std::optional<std::string_view> line = NextLine();
    if (!line) return fail("not an age file: no version line");
    if (*line != kAgeVersionLine) return fail("not an age v1 file (unknown version line)");
    Header h;
    for (;;) {
      line = NextLine();
      if (!line) return fail("the header ends before its MAC line");
      if (line->starts_with("---")) {
        h.macInput = file_.substr(0, pos_ - line->size() - 1 + 3);
        if (line->size() < 4 || (*line)[3] != ' ') return fail("the MAC line is malformed");
        std::optional<std::string> mac = Base64Decode(line->substr(4));
        if (!mac || mac->size() != 32) return fail("the header MAC is malformed");
        h.mac = *mac;
        break;
      }
      if (!line->starts_with("-> ")) return fail("a header line is neither a stanza nor the MAC");
      if (h.stanzas.size() >= kMaxStanzas) return fail("too many stanzas");
      Stanza s;
      if (!SplitArgs(line->substr(3), s.args)) return fail("a stanza's arguments are malformed");
      if (!ReadBody(s.body)) return fail("a stanza's body is malformed");
      h.stanzas.push_back(std::move(s));
    }
    if (file_.size() - pos_ < kNonceBytes) return fail("the payload nonce is missing");
    h.end = pos_;
    return h;
  }

 private:
  // The next line without its LF; nullopt at the end of the file, or for a
  // line that is too long or holds a byte outside printable ASCII.
  std::optional<std::string_view> NextLine() {
    size_t nl = file_.find('\n', pos_);
    if (nl == std::string_view::npos || nl - pos_ > kMaxLine) return std::nullopt;
    std::string_view line = file_.substr(pos_, nl - pos_);
    for (char c : line) {
      if (c < 32 || c > 126) return std::nullopt;
    }
    pos_ = nl + 1;
    return line;
  }

  static bool SplitArgs(std::string_view text, std::vector<std::string>& args) {
    while (true) {
      size_t sp = text.find(' ');
      std::string_view arg = text.substr(0, sp);
      if (arg.empty()) return false;
      args.emplace_back(arg);
      if (sp == std::string_view::npos) return true;
      text.remove_prefix(sp + 1);
    }
  }

  // Full lines of 64 columns, ended by one shorter line (perhaps empty).
  bool ReadBody(std::string& body) {
    std::string text;
    for (size_t n = 0; n < kMaxBodyLines; ++n) {
      std::optional<std::string_view> line = NextLine();
      if (!line || line->size() > kColumns) return false;
      text += *line;
      if (line->size() < kColumns) {
        std::optional<std::string> bytes = Base64Decode(text);
        if (!bytes) return false;
        body = std::move(*bytes);
        return true;
      }
    }
    return false;
  }

  std::string_view file_;
  size_t pos_ = 0;
};

bool AllZero(const uint8_t* p, size_t n) {
  uint8_t acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= p[i];
  return acc == 0;
}

// The file key from the X25519 stanzas; kNoMatch when none opens.
std::optional<FileKey> Unwrap(const Header& h, const std::vector<Identity>& ids, Failed& failed) {
  bool scrypt = false;
  for (const Stanza& s : h.stanzas) {
    if (s.args[0] == "scrypt") scrypt = true;
    if (s.args[0] != kX25519Type) continue;
    if (s.args.size() != 2) {
      failed = Failed{OpenFailure::kHeader, "an X25519 stanza has other than one argument"};
      return std::nullopt;
    }
    std::optional<std::string> share = Base64Decode(s.args[1]);
    if (!share || share->size() != 32) {
      failed = Failed{OpenFailure::kHeader, "an X25519 stanza's share is not 32 bytes"};
      return std::nullopt;
    }
    if (s.body.size() != kFileKeyBytes + kTagBytes) {
      failed = Failed{OpenFailure::kHeader, "an X25519 stanza's body is not 32 bytes"};
      return std::nullopt;
    }
  }
  // A passphrase stanza must stand alone: beside another, the file is malformed.
  if (scrypt && h.stanzas.size() > 1) {
    failed = Failed{OpenFailure::kHeader, "a passphrase stanza beside other stanzas"};
    return std::nullopt;
  }
  for (const Identity& id : ids) {
    for (const Stanza& s : h.stanzas) {
      if (s.args[0] != kX25519Type) continue;
      std::string share = *Base64Decode(s.args[1]);
      const uint8_t* sharePt = reinterpret_cast<const uint8_t*>(share.data());
      SecretBytes<32> shared;
      if (crypto_scalarmult(shared.data(), id.secret.data(), sharePt) != 0 ||
          AllZero(shared.data(), 32)) {
        failed = Failed{OpenFailure::kHeader, "an X25519 share is a low-order point"};
        return std::nullopt;
      }
      SymmetricKey wrap = WrapKey(shared.data(), sharePt, id.pub.data());
      FileKey key;
      unsigned long long len = 0;
      const uint8_t zeroNonce[12] = {};
      if (crypto_aead_chacha20poly1305_ietf_decrypt(
              key.data(), &len, nullptr, reinterpret_cast<const uint8_t*>(s.body.data()),
              s.body.size(), nullptr, 0, zeroNonce, wrap.data()) == 0) {
        return key;
      }
    }
  }
  failed = Failed{OpenFailure::kNoMatch, "no recipient stanza opens with the identities given"};
  return std::nullopt;
}

// The payload after the nonce, chunk by chunk; every chunk but the last is
// full, the last one is marked as last, and only the first may be empty.
bool OpenPayload(std::string_view payload, const FileKey& fileKey, std::string& out,
                 std::string& reason) {
  SymmetricKey key = PayloadKey(fileKey, payload.substr(0, kNonceBytes));
  payload.remove_prefix(kNonceBytes);
  if (payload.empty()) {
    reason = "the payload holds no chunk";
    return false;
  }
  constexpr size_t kSealedChunk = kChunkBytes + kTagBytes;
  for (uint64_t counter = 0; !payload.empty(); ++counter) {
    const bool last = payload.size() <= kSealedChunk;
    std::string_view chunk = payload.substr(0, kSealedChunk);
    payload.remove_prefix(chunk.size());
    if (chunk.size() < kTagBytes) {
      reason = "the payload is cut short";
      return false;
    }
    uint8_t nonce[12];
    ChunkNonce(counter, last, nonce);
    const size_t at = out.size();
    out.resize(at + chunk.size() - kTagBytes);
    unsigned long long len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(
            reinterpret_cast<uint8_t*>(out.data() + at), &len, nullptr,
            reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), nullptr, 0, nonce,
            key.data()) != 0) {
      sodium_memzero(out.data() + at, out.size() - at);
      out.resize(at);
      reason = "the payload was changed, cut short or extended";
      return false;
    }
    if (last && len == 0 && counter > 0) {
      reason = "the payload ends in an empty chunk";
      return false;
    }
  }
  return true;
}

}  // namespace

OpenResult OpenAge(std::string_view file, const std::vector<Identity>& ids) {
  EnsureSodium();
  OpenResult r;
  Failed failed{OpenFailure::kNone, ""};
  auto give = [&] {
    r.failure = failed.failure;
    r.reason = failed.reason;
    return std::move(r);
  };
  std::optional<Header> h = HeaderParser(file).Parse(failed);
  if (!h) return give();
  std::optional<FileKey> fileKey = Unwrap(*h, ids, failed);
  if (!fileKey) return give();
  SymmetricKey macKey = HeaderMacKey(*fileKey);
  uint8_t mac[32];
  HmacSha256(View(macKey.data(), macKey.size()), h->macInput, mac);
  if (sodium_memcmp(mac, h->mac.data(), 32) != 0) {
    failed = Failed{OpenFailure::kHmac, "the header MAC does not hold (the header was changed)"};
    return give();
  }
  std::string reason;
  if (!OpenPayload(file.substr(h->end), *fileKey, r.plaintext, reason)) {
    failed = Failed{OpenFailure::kPayload, reason};
    return give();
  }
  return r;
}

std::string FailureText(OpenFailure f) {
  switch (f) {
    case OpenFailure::kNone:
      return "opened";
    case OpenFailure::kHeader:
      return "not an age file, or its header is damaged";
    case OpenFailure::kNoMatch:
      return "sealed to another key";
    case OpenFailure::kHmac:
      return "its header was changed";
    case OpenFailure::kPayload:
      return "its payload was changed or cut short";
  }
  return "";
}

}  // namespace tallimar::seal
