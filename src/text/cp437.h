// The PC character set (code page 437) as Unicode text: the local screen holds
// CP437 bytes, the sysop's terminal shows UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gatewright {

/// UTF-8 of the glyph the PC screen shows for `byte` (all 256, controls included).
std::string_view Cp437ToUtf8(uint8_t byte);

/// Appends the UTF-8 form of a run of CP437 bytes.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

/// The byte from 0x80 to 0xFF whose glyph is the code point `cp`, if any. The
/// glyphs of the control range and of 0x7F are not looked up: typed, they
/// would become controls (a "\u266A" would be Enter).
std::optional<uint8_t> Cp437HighByteOf(char32_t cp);

/// True for the bytes above 0x7F that a typed answer may hold: the accented
/// letters and the signs among them (0x80 to 0xA8) and the sharp s (0xE1).
/// The rest of the high half is box drawing, blocks, Greek and mathematics.
bool Cp437TypedLetter(uint8_t byte);

/// The capital of a letter: a to z, and the accented letters whose capital
/// the code page has (\x81 u-umlaut to \x9A); every other byte as it is.
uint8_t Cp437Upper(uint8_t byte);

}  // namespace gatewright
