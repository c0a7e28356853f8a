// Finding a term in the lines of a text file, as the global search does it:
// line by line, with or without regard to case (German upper case), and
// optionally only where the occurrence stands as a word of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextReader;

// Lines are searched in pieces of at most this many characters, split as the
// editor splits a longer line when it loads the file, so that a hit's line
// and column are the editor's.
constexpr std::size_t kSearchLineLength = 255;

// The characters that make up words for the whole-word test: "-", 0-9, A-Z,
// "_", a-z and the umlauts and sharp s of code page 437.
bool IsWordChar(uint8_t c);

// German upper case in place: a-z, ä, ö and ü become their capitals; every
// other character, sharp s included, stays.
void UpperCaseGerman(std::string& s);

// True when the length characters at column (from 1) of line stand as a word
// of their own: no word character directly before or behind them.
bool IsWholeWord(std::string_view line, std::size_t column, std::size_t length);

// Finds the next hit of term in file. column carries the state between calls:
// 0 means the next line must be read (it comes into line, and lineNumber goes
// up by one); otherwise it is the column of the last hit in line, and the
// search goes on behind that hit, so hits never overlap. On a hit, column is
// its column (from 1) and line the line as searched: upper-cased when case
// is ignored, in which case term must be upper case already. With wholeWords
// an occurrence inside a longer word is passed over and the search goes on
// behind it. False at the end of the file (or at a read error, which ends
// the file as well); an empty term has no hits.
bool FindNextHit(TextReader& file, std::string& line, uint16_t& column, uint32_t& lineNumber,
                 std::string_view term, bool ignoreCase, bool wholeWords);
