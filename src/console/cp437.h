// The PC character set (code page 437) as Unicode text: the local screen holds
// CP437 bytes, the sysop's terminal shows UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimar {

/// UTF-8 of the glyph the PC screen shows for `byte` (all 256, controls included).
std::string_view Cp437ToUtf8(uint8_t byte);

/// Appends the UTF-8 form of a run of CP437 bytes.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

}  // namespace tallimar
