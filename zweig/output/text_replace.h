// Replacing found places in a text file's bytes, as the global search
// found them: the lines are the pieces the editor makes of the file (at most
// 255 characters, a longer line in pieces, a line end behind a full piece
// belonging to it, Ctrl-Z ending the text), so a place's line and column
// are the search's. Everything but the replaced places stays byte for byte:
// the line ends as they are, the bytes behind a Ctrl-Z, a line that grows
// beyond 255 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One piece of a text: its bytes and the line end behind it (0, 1 or 2
// bytes: none when the line goes on in the next piece or the text ends).
struct TextPiece {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t endLength = 0;
};

// The pieces of bytes in order; textEnd gets where the text ends (a Ctrl-Z,
// else the size).
std::vector<TextPiece> TextPieces(std::string_view bytes, std::size_t& textEnd);

struct TextPlace {
  uint32_t line = 0;    // from 1
  uint32_t column = 0;  // from 1
};

// The term as the search compares it: in German capitals when case is
// ignored.
struct ReplaceTerm {
  std::string term;
  bool ignoreCase = false;
  bool wholeWords = false;
};

// True when the term stands at column (from 1) of line as the search would
// find it there.
bool TermStandsAt(std::string_view line, std::size_t column, const ReplaceTerm& term);

// The places of the term in line, from the left, not overlapping, as the
// search finds them.
std::vector<std::size_t> TermColumns(std::string_view line, const ReplaceTerm& term);

// bytes with the term at the given places replaced by replacement, where it
// still stands there; count gets the number replaced.
std::string ReplaceAtPlaces(std::string_view bytes, std::vector<TextPlace> places,
                            const ReplaceTerm& term, std::string_view replacement,
                            std::size_t& count);
