/*
 * Cuts a text into numbered pieces, tests each requested place against the bytes that stand there
 * now, and builds a new string with the replacements. ReplaceAtPlaces walks the sorted places and
 * the pieces from TextPieces in step, and TermStandsAt decides on each place. TermColumns works on
 * a single line and yields columns in the same counting from 1.
 */
#include "zweig/output/text_replace.h"

#include <algorithm>

#include "zweig/output/text_search.h"

namespace {

constexpr std::size_t kPieceLength = kSearchLineLength;
constexpr char kCtrlZ = 26;

}  // namespace

std::vector<TextPiece> TextPieces(std::string_view bytes, std::size_t& textEnd) {
  std::vector<TextPiece> pieces;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n && bytes[i] != kCtrlZ) {
    TextPiece piece;
    piece.start = i;
    // 256 characters before CR LF become a piece of 255 with endLength 0 and one of 1 with
    // endLength 2. Every round takes a character or a line end, so the outer loop ends.
    while (i < n && piece.length < kPieceLength && bytes[i] != '\r' && bytes[i] != '\n' &&
           bytes[i] != kCtrlZ) {
      ++i;
      ++piece.length;
    }
    if (i < n && bytes[i] == '\r') {
      piece.endLength = i + 1 < n && bytes[i + 1] == '\n' ? 2 : 1;
    } else if (i < n && bytes[i] == '\n') {
      piece.endLength = 1;
    }
    i += piece.endLength;
    pieces.push_back(piece);
  }
  textEnd = i;
  return pieces;
}

bool TermStandsAt(std::string_view line, std::size_t column, const ReplaceTerm& term) {
  const std::size_t length = term.term.size();
  // Column 0 is refused first, since column - 1 would wrap around.
  if (length == 0 || column == 0 || column - 1 + length > line.size()) return false;
  std::string found(line.substr(column - 1, length));
  if (term.ignoreCase) UpperCaseGerman(found);
  if (found != term.term) return false;
  return !term.wholeWords || IsWholeWord(line, column, length);
}

std::vector<std::size_t> TermColumns(std::string_view line, const ReplaceTerm& term) {
  std::vector<std::size_t> columns;
  const std::size_t length = term.term.size();
  if (length == 0) return columns;
  std::string searched(line);
  // Folding swaps byte for byte, so an index in the copy also fits line.
  if (term.ignoreCase) UpperCaseGerman(searched);
  std::size_t from = 0;
  while ((from = searched.find(term.term, from)) != std::string::npos) {
    // An occurrence inside a longer word is passed over; the search goes on
    // behind it, as the global search's does.
    if (!term.wholeWords || IsWholeWord(line, from + 1, length)) columns.push_back(from + 1);
    from += length;
  }
  return columns;
}

std::string ReplaceAtPlaces(std::string_view bytes, std::vector<TextPlace> places,
                            const ReplaceTerm& term, std::string_view replacement,
                            std::size_t& count) {
  count = 0;
  // In this order next only moves forward, and one pass over the pieces is enough.
  std::sort(places.begin(), places.end(), [](const TextPlace& a, const TextPlace& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  std::size_t textEnd = 0;
  const std::vector<TextPiece> pieces = TextPieces(bytes, textEnd);
  std::string out;
  out.reserve(bytes.size() + places.size() * replacement.size());
  std::size_t next = 0;  // the first place not used yet
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const TextPiece& piece = pieces[k];
    const std::string_view line = bytes.substr(piece.start, piece.length);
    const auto number = static_cast<uint32_t>(k + 1);
    while (next < places.size() && places[next].line < number) ++next;
    std::size_t copied = 0;  // of the piece
    std::size_t lastEnd = 0;  // the places never overlap
    for (; next < places.size() && places[next].line == number; ++next) {
      const std::size_t column = places[next].column;
      // A term of 3 replaced at column 2 sets lastEnd to 4: a duplicate or a place up to column 4
      // is skipped, column 5 is taken.
      if (column <= lastEnd || !TermStandsAt(line, column, term)) continue;
      // Columns count in the old line, so earlier replacements of another length do not shift
      // them.
      out.append(line.substr(copied, column - 1 - copied));
      out.append(replacement);
      copied = column - 1 + term.term.size();
      lastEnd = copied;
      ++count;
    }
    out.append(line.substr(copied));
    out.append(bytes.substr(piece.start + piece.length, piece.endLength));
  }
  out.append(bytes.substr(textEnd));
  return out;
}
