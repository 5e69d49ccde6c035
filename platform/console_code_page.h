// How the console's 8-bit characters look on a device that speaks Unicode (a terminal).
//
// The office data is code page 852 (Polish). Bytes 0x80-0xFF show as code page 852 shows
// them, whose box-drawing bytes agree with code page 437; printable ASCII shows as itself;
// the control bytes 0x01-0x1F and 0x7F show as their code page 437 glyphs, so that no byte
// of data ever reaches a terminal as a control character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace przelicz {

// The Unicode character shown for `byte`. Byte 0 shows as a space; 0xF0 (a soft hyphen in
// the code page, which terminals may draw zero columns wide) as a plain hyphen.
char32_t consoleGlyph(uint8_t byte);

// consoleGlyph(byte) as UTF-8 (1 to 3 bytes).
std::string_view consoleGlyphUtf8(uint8_t byte);

// The code page 852 byte of a typed Unicode character: ASCII as itself, the characters of
// 0x80-0xFF as their byte. -1 for a character the code page does not have.
int codePage852Byte(char32_t ch);

// Appends the UTF-8 form of `text` (code page bytes) to `out`, each byte as consoleGlyph.
void appendConsoleUtf8(std::string& out, std::string_view text);

}  // namespace przelicz
