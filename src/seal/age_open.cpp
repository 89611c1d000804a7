#include "seal/age_open.h"

#include <sodium.h>

#include <algorithm>
#include <optional>

#include "seal/age_armor.h"
#include "seal/age_format.h"
#include "seal/age_stream.h"
#include "seal/base64.h"
#include "seal/hkdf.h"

namespace tallimar::seal {

namespace {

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
    if (!line) return fail("not an age file: " + lineFault_);
    if (*line != kAgeVersionLine) return fail("not an age v1 file (unknown version line)");
    Header h;
    for (;;) {
      line = NextLine();
      if (!line) return fail(lineFault_);
      if (line->starts_with("---")) {
        h.macInput = file_.substr(0, pos_ - line->size() - 1 + 3);
        if (line->size() < 4 || (*line)[3] != ' ') return fail("the MAC line is malformed");
        std::optional<std::string> mac = Base64Decode(line->substr(4));
        if (!mac || mac->size() != 32) return fail("the header MAC is malformed");
        h.mac = *mac;
        break;
      }
      if (!line->starts_with("-> ")) return fail("a header line is neither a stanza nor the MAC");
      Stanza s;
      if (!SplitArgs(line->substr(3), s.args)) {
        return fail("a stanza's arguments are malformed (an empty one)");
      }
      if (std::string why = ReadBody(s.body); !why.empty()) return fail(why);
      h.stanzas.push_back(std::move(s));
    }
    if (file_.size() - pos_ < kNonceBytes) return fail("the payload nonce is missing");
    h.end = pos_;
    return h;
  }

 private:
  // The next line without its LF; nullopt, with lineFault_ saying why, at the
  // end of the file, past the header's bound, or for a line that holds a byte
  // outside printable ASCII.
  std::optional<std::string_view> NextLine() {
    const size_t limit = std::min(file_.size(), kMaxHeaderBytes);
    size_t nl = file_.find('\n', pos_);
    if (nl == std::string_view::npos || nl >= limit) {
      lineFault_ = limit < file_.size() ? "the header is larger than 1 MiB"
                                        : "the header ends before its MAC line";
      return std::nullopt;
    }
    std::string_view line = file_.substr(pos_, nl - pos_);
    for (char c : line) {
      if (c < 32 || c > 126) {
        lineFault_ =
            c == '\r' ? "a header line ends in CR LF" : "a header line holds a control byte";
        return std::nullopt;
      }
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

  // Full lines of 64 columns, ended by one shorter line (perhaps empty); an
  // empty text, or why the body is malformed.
  std::string ReadBody(std::string& body) {
    std::string text;
    for (;;) {
      std::optional<std::string_view> line = NextLine();
      if (!line) return lineFault_;
      if (line->size() > kColumns) return "a stanza's body line is longer than 64 columns";
      text += *line;
      if (line->size() < kColumns) break;
    }
    std::optional<std::string> bytes = Base64Decode(text);
    if (!bytes) return "a stanza's body is not canonical base64";
    body = std::move(*bytes);
    return "";
  }

  std::string_view file_;
  size_t pos_ = 0;
  std::string lineFault_;
};

bool AllZero(const uint8_t* p, size_t n) {
  uint8_t acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= p[i];
  return acc == 0;
}

// Why an X25519 stanza is malformed, or an empty text.
std::string X25519Fault(const Stanza& s) {
  if (s.args.size() != 2) return "an X25519 stanza has other than one argument";
  std::optional<std::string> share = Base64Decode(s.args[1]);
  if (!share || share->size() != 32) return "an X25519 stanza's share is not 32 bytes";
  if (s.body.size() != kFileKeyBytes + kTagBytes) return "an X25519 stanza's body is not 32 bytes";
  return "";
}

// Why a passphrase stanza ("scrypt", a 16-byte salt, the work factor in
// decimal) is malformed, or an empty text. The work factor's bound is age's:
// above it a file takes too long to open to be one that age wrote.
std::string ScryptFault(const Stanza& s) {
  if (s.args.size() != 3) return "a passphrase stanza has other than two arguments";
  std::optional<std::string> salt = Base64Decode(s.args[1]);
  if (!salt || salt->size() != 16) return "a passphrase stanza's salt is not 16 bytes";
  const std::string& factor = s.args[2];
  const bool digits =
      std::all_of(factor.begin(), factor.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || factor[0] == '0' || factor.size() > 2 || std::stoi(factor) > 22) {
    return "a passphrase stanza's work factor is not a number from 1 to 22";
  }
  if (s.body.size() != kFileKeyBytes + kTagBytes)
    return "a passphrase stanza's body is not 32 bytes";
  return "";
}

// The file key from the X25519 stanzas; kNoMatch when none opens. Stanzas of
// other types are passed over, as the format asks.
std::optional<FileKey> Unwrap(const Header& h, const std::vector<Identity>& ids, Failed& failed) {
  bool scrypt = false;
  for (const Stanza& s : h.stanzas) {
    std::string fault;
    if (s.args[0] == kX25519Type) fault = X25519Fault(s);
    if (s.args[0] == kScryptType) {
      scrypt = true;
      fault = ScryptFault(s);
    }
    if (!fault.empty()) {
      failed = Failed{OpenFailure::kHeader, fault};
      return std::nullopt;
    }
  }
  if (scrypt) {
    // A passphrase stanza must stand alone: beside another, the file is malformed.
    if (h.stanzas.size() > 1) {
      failed = Failed{OpenFailure::kHeader, "a passphrase stanza beside other stanzas"};
    } else {
      failed =
          Failed{OpenFailure::kPassphrase, "its one stanza is a passphrase's (scrypt, age -p)"};
    }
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
  // Room for the whole text at once: a buffer that grew would leave the
  // earlier chunks in the memory it gave back.
  out.reserve(payload.size());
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
  std::string dearmored;
  if (IsArmored(file)) {
    std::string why;
    std::optional<std::string> binary = Dearmor(file, why);
    if (!binary) {
      failed = Failed{OpenFailure::kHeader, "an armored file whose armor is malformed: " + why};
      return give();
    }
    dearmored = std::move(*binary);
    file = dearmored;
  }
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
    case OpenFailure::kPassphrase:
      return "sealed with a passphrase, not to a key";
    case OpenFailure::kHmac:
      return "its header was changed";
    case OpenFailure::kPayload:
      return "its payload was changed or cut short";
  }
  return "";
}

}  // namespace tallimar::seal
