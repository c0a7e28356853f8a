// Code page 437 <-> Unicode at the terminal and file system boundaries.
// Inside the programs all text, names and paths included, stays CP437 bytes.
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
// Whole strings: CP437 bytes -> UTF-8 (control bytes 0x00-0x1F are kept as
// control characters, not glyphs, so that line ends survive), and UTF-8 ->
// CP437 (characters without a code are dropped; invalid UTF-8 bytes are
// taken as CP437 bytes unchanged).
std::string Cp437ToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8);

// Text for a document of today: every byte as the character the screen
// shows for it, so that control bytes come out as their glyphs (0x10 as
// U+25BA), except the tab, which stays a tab; 0x00 comes out as a blank.
std::string Cp437GlyphsToUtf8(std::string_view cp437);
// The same for one byte, and appended to out for many.
std::string_view Cp437GlyphUtf8(uint8_t code);
void AppendCp437Glyphs(std::string& out, std::string_view cp437);
// The same for a plain UTF-8 text file: the bytes that do a job in a text
// (see IsCp437TextControl) stay as they are, but 0x00 is a blank.
void AppendCp437TextUtf8(std::string& out, std::string_view cp437);

// The bytes below 20h that do a job in a text rather than being a
// character: NUL, tab, LF and CR (line ends), form feed (a new page) and
// Ctrl-Z (the end of the text). Every other code below 20h is a character
// like any other, the glyph the code page gives it (§ 15h, ¶ 14h, ☺ 01h,
// • 07h, ← 1Bh): held in texts and written as that symbol.
bool IsCp437TextControl(uint8_t code);

// The code whose glyph is ch (the 256 of the table, no look-alikes and no
// control characters), or -1.
int ExactCp437Code(char32_t ch);

// True when bytes are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes);
// Bytes of Windows-1252 (Latin-1 with the printer's quotes, dashes and the
// euro sign at 80h-9Fh) as UTF-8; the five codes it leaves empty become
// U+FFFD.
std::string Windows1252ToUtf8(std::string_view bytes);
// Text in UTF-16 or UTF-32 behind its byte order mark (FF FE, FE FF,
// FF FE 00 00, 00 00 FE FF) as UTF-8, without the mark; false, and utf8
// left alone, for bytes without such a mark. A unit that is no character (a
// lone surrogate, a value beyond U+10FFFF, a last unit cut short) becomes
// U+FFFD.
bool WideToUtf8(std::string_view bytes, std::string& utf8);

// The usual stand-in for a character that CP437 cannot hold: typographic
// quotes as '"' and "'", dashes and the minus sign as "-", the ellipsis as
// "...", the euro sign as "EUR", the Latin letters with accents that CP437
// lacks as their bare letter (ligatures and thorn spelt with two), the
// arrows whose CP437 codes are control bytes as "->", "<-" and the like,
// the bullet as CP437 0xF9, © and ® as "(c)" and "(R)", check marks and
// ticked boxes as "[x]", crosses and empty boxes as "[ ]". Empty when there
// is none. Characters that
// have a CP437 code are answered too where listed, so that a caller may
// prefer the stand-in to a control byte.
std::string_view Cp437StandIn(char32_t ch);

// UTF-8 text -> CP437 text that a DOS text file or a topic record can hold:
// characters with a code take it, the glyphs of the control range included
// (§ 15h, ☺ 01h); characters without a code, and those whose code does a
// job in a text (the glyphs of NUL, tab, LF, form feed, CR and Ctrl-Z: ○ ◙
// ♀ ♪ →), take their stand-in, or "?" when there is none. A real tab stays
// a tab; other control characters, combining accents, zero-width
// characters, the soft hyphen and the byte order mark are dropped (the
// letter before an accent stays). Invalid UTF-8 bytes become "?".
std::string Utf8ToCp437Text(std::string_view utf8);
void AppendUtf8ToCp437Text(std::string& out, std::string_view utf8);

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

// Names and paths at the boundary to the host (file system, command line,
// environment), where they are UTF-8.
//
// Out: every byte as the character the table gives it, 0x01-0x1F and 0x7F
// as their glyphs (a name holding the section sign 0x15 is spelt with "§").
std::string Cp437ToHostName(std::string_view cp437);
// In, for lists: the CP437 spelling of a host name. False when the name is
// not valid UTF-8 or holds a character that the table gives no code (so
// that no CP437 name would be spelt as this one is).
bool HostNameToCp437(std::string_view host, std::string& cp437);
// In, for a path to be used again (an argument, the environment, the
// current folder, a name found on disk): the characters the table gives a
// code take it; bytes that are not UTF-8 and characters without a code are
// kept as they are. Such a path is found again by the file layer, which
// tries the raw bytes after the UTF-8 spelling. With allCoded: set to
// false when a character without a code was kept (bytes that are not UTF-8
// do not count).
std::string HostTextToCp437(std::string_view host, bool* allCoded = nullptr);

// Upper case as names are kept on the PC: a-z and the letters with a
// capital in the code page (ä ö ü é å æ ç ñ) become capitals; ß, the other
// accented letters and everything else stay.
char Cp437Upper(char c);
std::string Cp437UpperCase(std::string_view s);
// True when s holds a letter that Cp437Upper changes or produces.
bool HasCp437CaseLetter(std::string_view s);
