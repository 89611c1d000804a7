// age's ASCII armor (age -a): the binary file as padded base64 lines of 64
// columns between "-----BEGIN AGE ENCRYPTED FILE-----" and
// "-----END AGE ENCRYPTED FILE-----". Lines end in LF or CR LF; blank space
// may stand before the first line and after the last, nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallimar::seal {

inline constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
inline constexpr std::string_view kArmorEnd = "-----END AGE ENCRYPTED FILE-----";

/// Whether `file` is armored: its first line that is not blank is kArmorBegin.
bool IsArmored(std::string_view file);

/// The binary file inside the armor, or nullopt with `why` set.
std::optional<std::string> Dearmor(std::string_view file, std::string& why);

}  // namespace tallimar::seal
