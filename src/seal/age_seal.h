// Sealing: a whole text into one age v1 file that any of the recipients can
// open, and no one else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "seal/age_keys.h"

namespace tallimar::seal {

/// The age file of `plaintext` for `recipients` (at least one): one X25519
/// stanza each, the header MAC, then the payload in STREAM chunks. Throws
/// SealError when there is no recipient or a key gives no shared secret.
std::string SealAge(std::string_view plaintext, const std::vector<PublicKey>& recipients);

}  // namespace tallimar::seal
