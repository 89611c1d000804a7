// The constants of the age v1 format (c2sp.org/age) shared by the writer and
// the reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace tallimar::seal {

inline constexpr std::string_view kAgeVersionLine = "age-encryption.org/v1";
inline constexpr std::string_view kX25519Type = "X25519";
inline constexpr std::string_view kX25519Info = "age-encryption.org/v1/X25519";
inline constexpr size_t kFileKeyBytes = 16;
inline constexpr size_t kNonceBytes = 16;
/// Plaintext bytes of every chunk but the last.
inline constexpr size_t kChunkBytes = 64 * 1024;
inline constexpr size_t kTagBytes = 16;
/// Base64 characters of each full line of a stanza body.
inline constexpr size_t kColumns = 64;

}  // namespace tallimar::seal
