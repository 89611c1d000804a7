// Opening an age v1 file, binary or armored, with X25519 identities. The
// header is parsed all or nothing, within one bound on its whole size, and
// only its canonical form is accepted; stanzas of unknown types are passed
// over. Then the file key is unwrapped, the header MAC checked and the
// payload opened chunk by chunk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "seal/age_keys.h"

namespace tallimar::seal {

enum class OpenFailure {
  kNone,
  kHeader,      // not an age v1 file, its armor or its header malformed
  kNoMatch,     // no stanza opens with these identities (a wrong key)
  kPassphrase,  // sealed with a passphrase (age -p), which no identity opens
  kHmac,        // the header was changed after sealing
  kPayload,     // the payload was changed, cut short or extended
};

struct OpenResult {
  OpenFailure failure = OpenFailure::kNone;
  std::string reason;     // for the sysop, when failure is set
  std::string plaintext;  // the whole text; on a payload failure, the chunks that held
};

OpenResult OpenAge(std::string_view file, const std::vector<Identity>& ids);

/// A short name of the failure: "not an age file or a damaged header", ...
std::string FailureText(OpenFailure f);

}  // namespace tallimar::seal
