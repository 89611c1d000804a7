#include "order/ledger_records.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>

#include "seal/secret.h"

namespace tallimar {

namespace {

constexpr const char* kLedger = "BBSTALLY.TLY";
constexpr std::string_view kMark = "-node0-ledger";
constexpr size_t kDigestBytes = 16;
constexpr size_t kPiece = 64 * 1024;

static_assert(sizeof(crypto_hash_sha256_state) <= 128);

bool AllOf(std::string_view text, const char* set) {
  return !text.empty() && text.find_first_not_of(set) == std::string_view::npos;
}

}  // namespace

LedgerMasker::LedgerMasker() {
  seal::EnsureSodium();
  crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(hash_));
}

void LedgerMasker::Feed(std::string_view piece, bool last, const Out& out, const Out& clear) {
  auto emit = [&](std::string_view bytes) {
    FeedRaw(bytes);
    out(bytes);
  };
  lines_.Feed(piece, last, [&](const LedgerLineView& line) {
    if (!LedgerLineIsClear(line.text)) {
      emit(line.text);
    } else {
      ++clear_lines_;
      clear(line.text);
      seal::SecretText masked(MaskLedgerLine(line.text));
      emit(masked.str());
    }
    emit(line.end);
  });
}

void LedgerMasker::FeedRaw(std::string_view bytes) {
  crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(hash_),
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  length_ += bytes.size();
}

LedgerBinding LedgerMasker::Binding() {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(reinterpret_cast<crypto_hash_sha256_state*>(hash_), digest);
  LedgerBinding b;
  b.length = length_;
  for (size_t i = 0; i < kDigestBytes; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    b.digest += hex;
  }
  return b;
}

std::string LedgerRecordPath(const std::string& date, const std::string& time,
                             const LedgerBinding& binding, int part) {
  std::string stamp;
  if (date.size() == 10 && time.size() == 8) {
    stamp = date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "-" + time.substr(0, 2) +
            time.substr(3, 2) + time.substr(6, 2);
  }
  char number[8];
  std::snprintf(number, sizeof number, "%04d", part);
  return "sealed/" + stamp + std::string(kMark) + std::to_string(binding.length) + "-" +
         binding.digest + "-" + number + ".age";
}

std::optional<LedgerBinding> LedgerRecordBinding(std::string_view name) {
  if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t mark = name.find(kMark);
  if (mark == std::string_view::npos || !name.ends_with(".age")) return std::nullopt;
  std::string_view rest = name.substr(mark + kMark.size());
  rest.remove_suffix(4);
  // LENGTH-DIGEST-PART
  const size_t first = rest.find('-');
  const size_t second = first == std::string_view::npos ? first : rest.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view length = rest.substr(0, first);
  const std::string_view digest = rest.substr(first + 1, second - first - 1);
  const std::string_view part = rest.substr(second + 1);
  if (!AllOf(length, "0123456789") || length.size() > 18 || digest.size() != 2 * kDigestBytes ||
      !AllOf(digest, "0123456789abcdef") || !AllOf(part, "0123456789")) {
    return std::nullopt;
  }
  return LedgerBinding{std::stoull(std::string(length)), std::string(digest)};
}

LedgerNow JudgeLedger(FileReader& files, const LedgerBinding& binding) {
  std::optional<std::string> ledger = files.Resolve(kLedger);
  if (!ledger || files.Size(*ledger) < binding.length) return LedgerNow::kChanged;
  // The ledger's first LENGTH bytes, as they are and as masked.
  LedgerMasker raw, masked;
  const LedgerMasker::Out none = [](std::string_view) {};
  for (uint64_t at = 0; at < binding.length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, binding.length - at));
    seal::SecretText piece(files.ReadAt(*ledger, at, n));
    if (piece.str().size() != n) return LedgerNow::kChanged;
    at += n;
    masked.Feed(piece.str(), at >= binding.length, none, none);
    raw.FeedRaw(piece.str());
  }
  if (raw.Binding() == binding) return LedgerNow::kMasked;
  if (masked.Binding() == binding) return LedgerNow::kClear;
  return LedgerNow::kChanged;
}

LeftoverFate LedgerJudge::Fate(const LedgerBinding& binding) {
  auto known = known_.find(Key(binding));
  if (known == known_.end()) known = known_.emplace(Key(binding), JudgeLedger(files_, binding)).first;
  switch (known->second) {
    case LedgerNow::kMasked:
      return LeftoverFate::kLinkInPlace;
    case LedgerNow::kClear:
      return LeftoverFate::kRemove;
    case LedgerNow::kChanged:
      break;
  }
  return LeftoverFate::kKeep;
}

}  // namespace tallimar
