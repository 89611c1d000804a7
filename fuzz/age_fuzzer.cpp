// The sealing room's readers fed any bytes: the first byte chooses an age file
// (opened with the test kit's identity), a recipients file or an identity
// file. No input may crash or hang them; a file that opens must seal back to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "seal/age_keys.h"
#include "seal/age_open.h"
#include "seal/age_seal.h"

namespace {

constexpr const char* kKitIdentity =
    "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tallimar::seal;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      static const Identity id = *ParseIdentity(kKitIdentity);
      OpenResult r = OpenAge(rest, {id});
      if (r.failure == OpenFailure::kNone) {
        OpenResult back = OpenAge(SealAge(r.plaintext, {id.pub}), {id});
        if (back.failure != OpenFailure::kNone || back.plaintext != r.plaintext) std::abort();
      }
      break;
    }
    case 1: {
      RecipientList list = ParseRecipientsFile(rest);
      if (list.fault && !list.keys.empty()) std::abort();
      for (const PublicKey& k : list.keys) {
        if (ParseRecipient(RecipientText(k)) != k) std::abort();
      }
      break;
    }
    default:
      ParseIdentityFile(rest);
  }
  return 0;
}
