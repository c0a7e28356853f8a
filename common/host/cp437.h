// Code page 437 <-> Unicode at the terminal boundary. Inside the programs all
// text stays CP437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The standard IBM glyph for each of the 256 codes (0x01-0x1F and 0x7F as
// glyphs; 0x00 and 0xFF map to U+0020 for display purposes are handled by
// the renderer, the table itself gives 0x00 -> U+0000, 0xFF -> U+00A0).
char32_t Cp437ToUnicode(uint8_t code);
// The CP437 code for a Unicode character, or -1 when there is none. Codes
// 0x20-0x7E map to themselves.
int UnicodeToCp437(char32_t ch);
// The usual stand-in for a character that code page 437 lacks: typographic
// quotes as '"' and "'", dashes as "-", the ellipsis as "...", the euro sign
// as "EUR", a letter with an accent as the bare letter. "" when there is
// none (or when the character has a code of its own).
std::string_view Cp437StandIn(char32_t ch);
// Whole strings: CP437 bytes -> UTF-8 (control bytes 0x00-0x1F are kept as
// control characters, not glyphs, so that line ends survive), and UTF-8 ->
// CP437 (characters without a code are dropped; invalid UTF-8 bytes are
// taken as CP437 bytes unchanged).
std::string Cp437ToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8);

// The glyph a screen cell shows: the table's glyph, but 0x00 and 0xFF as a
// blank (U+0020).
char32_t Cp437Glyph(uint8_t code);

// One character as UTF-8 bytes.
std::string EncodeUtf8(char32_t ch);

// Decodes the UTF-8 character at the front of `bytes`. Invalid: the first
// byte is not the start of a well-formed character (length 1). Incomplete:
// `bytes` ends inside a character that may still be completed.
struct Utf8Step {
  enum Status { Ok, Invalid, Incomplete } status = Incomplete;
  std::size_t length = 0;
  char32_t ch = 0;
};
Utf8Step DecodeUtf8(std::string_view bytes);
