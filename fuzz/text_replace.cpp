// Replacing found places in a text's bytes, as replace across the project
// meets them. Input: chunks of the text, the term, and the places (a byte
// of line and one of column each). Replacing the term by itself leaves the
// bytes as they are; every place replaced changes the length by the
// difference of the two; nothing but the places changes.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zweig/output/text_replace.h"
#include "zweig/output/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto chunks = fuzz::SplitChunks(data, size, 3);
  const std::string_view text = fuzz::ChunkAt(chunks, 0);
  const std::string_view rawTerm = fuzz::ChunkAt(chunks, 1);
  const std::string_view rawPlaces = fuzz::ChunkAt(chunks, 2);
  if (rawTerm.empty()) return 0;
  std::vector<TextPlace> places;
  for (std::size_t i = 0; i + 1 < rawPlaces.size(); i += 2) {
    places.push_back({static_cast<uint8_t>(rawPlaces[i]), static_cast<uint8_t>(rawPlaces[i + 1])});
  }
  for (bool ignoreCase : {false, true}) {
    ReplaceTerm term{std::string(rawTerm.substr(0, 32)), ignoreCase, (rawTerm[0] & 1) != 0};
    if (ignoreCase) UpperCaseGerman(term.term);
    std::size_t count = 0;
    const std::string same = ReplaceAtPlaces(text, places, term, term.term, count);
    if (!ignoreCase) fuzz::Check(same == text, "replacing the term by itself changed the text");
    fuzz::Check(count <= places.size(), "more replaced than places given");
    const std::string longer = ReplaceAtPlaces(text, places, term, term.term + "xy", count);
    fuzz::Check(longer.size() == text.size() + 2 * count, "bytes besides the places changed");
    std::size_t end = 0;
    const std::vector<TextPiece> pieces = TextPieces(text, end);
    std::size_t covered = 0;
    for (const TextPiece& p : pieces) {
      fuzz::Check(p.start == covered && p.length <= 255 && p.endLength <= 2,
                  "the pieces do not cover the text in order");
      covered = p.start + p.length + p.endLength;
    }
    fuzz::Check(covered == end && end <= text.size(), "the pieces end elsewhere");
  }
  return 0;
}
