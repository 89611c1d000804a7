// The constants of the age v1 format (c2sp.org/age) shared by the writer and
// the reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace tallimar::seal {

inline constexpr std::string_view kAgeVersionLine = "age-encryption.org/v1";
inline constexpr std::string_view kX25519Type = "X25519";
inline constexpr std::string_view kX25519Info = "age-encryption.org/v1/X25519";
inline constexpr std::string_view kScryptType = "scrypt";
inline constexpr size_t kFileKeyBytes = 16;
inline constexpr size_t kNonceBytes = 16;
/// Plaintext bytes of every chunk but the last.
inline constexpr size_t kChunkBytes = 64 * 1024;
inline constexpr size_t kTagBytes = 16;
/// Base64 characters of each full line of a stanza body.
inline constexpr size_t kColumns = 64;
/// The largest header read: the version line to the MAC line's end. Far above
/// any real file's, which holds a short stanza per recipient; the stanzas
/// themselves, their arguments and body lines are bounded only by it, as
/// unknown stanzas must be passed over whatever their size.
inline constexpr size_t kMaxHeaderBytes = 1024 * 1024;
/// One X25519 stanza as written: "-> X25519 " and a 43-character share, then
/// a 43-character body, each line ended.
inline constexpr size_t kX25519StanzaBytes = 3 + 6 + 1 + 43 + 1 + 43 + 1;

}  // namespace tallimar::seal
