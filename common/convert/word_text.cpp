#include "common/convert/word_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first place at or behind from where two blanks stand together, or
// npos; sixteen places at a time where the processor has SSE2.
std::size_t FindBlankPair(std::string_view s, std::size_t from) {
  const char* const p = s.data();
  const std::size_t n = s.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  for (; i + 17 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, blank), _mm_cmpeq_epi8(b, blank))));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i + 1 < n; ++i) {
    if (p[i] == ' ' && p[i + 1] == ' ') return i;
  }
  return std::string_view::npos;
}

}  // namespace

void AppendHeadingBlock(std::string& out, std::string_view heading, std::string_view lineEnd) {
  out += heading;
  out += lineEnd;
  out += lineEnd;
}

void AppendVerbatimLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  out += line;
  out += lineEnd;
}

void AppendJoinedPiece(std::string& out, std::string_view piece, JoinedLine& line) {
  if (!piece.empty()) line.empty = false;
  std::size_t at = 0;
  while (at < piece.size()) {
    if (line.lastBlank) {
      // The blanks behind a blank already written (also one that ended the
      // piece before) are dropped: a run of blanks is one blank.
      at = piece.find_first_not_of(' ', at);
      if (at == std::string_view::npos) break;
    }
    // Everything up to the next run of two or more blanks goes as it is,
    // with the first blank of that run.
    const std::size_t run = FindBlankPair(piece, at);
    const std::size_t end = run == std::string_view::npos ? piece.size() : run + 1;
    out.append(piece.substr(at, end - at));
    line.lastBlank = piece[end - 1] == ' ';
    at = end;
  }
}

void EndJoinedLine(std::string& out, JoinedLine& line, std::string_view lineEnd) {
  if (line.empty) {
    out += lineEnd;
    out += lineEnd;
  } else if (!line.lastBlank) {
    out += ' ';
  }
  line = {};
}

void AppendJoinedLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  JoinedLine state;
  AppendJoinedPiece(out, line, state);
  EndJoinedLine(out, state, lineEnd);
}
