#include "zweig/output/text_search.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/host/files.h"
#include "common/host/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  t[0x84] = 0x8E;  // ä -> Ä
  t[0x94] = 0x99;  // ö -> Ö
  t[0x81] = 0x9A;  // ü -> Ü
  return t;
}

constexpr std::array<uint8_t, 256> MakeIdentityTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  return t;
}

constexpr std::array<bool, 256> MakeWordTable() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  t['-'] = t['_'] = true;
  // ü ä Ä ö Ö Ü ß
  for (int c : {0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1}) t[c] = true;
  return t;
}

constexpr std::array<uint8_t, 256> kUpper = MakeUpperTable();
constexpr std::array<uint8_t, 256> kSame = MakeIdentityTable();
constexpr std::array<bool, 256> kWordChars = MakeWordTable();

// Search for one term over bytes seen through a folding table (the
// upper-case table when case is ignored), so that a line need not be
// upper-cased to be searched. Candidates are the places where the first and
// the last character of the term both match, found 64 or 16 places at a time
// where the processor has SSE2; only they are compared in full. The state is
// rebuilt when the term or the folding changes, not per line.
class TermMatcher {
 public:
  void Prepare(std::string_view term, bool ignoreCase) {
    if (ready_ && ignoreCase == ignoreCase_ && term == term_) return;
    ready_ = true;
    term_.assign(term);
    ignoreCase_ = ignoreCase;
    fold_ = ignoreCase ? kUpper.data() : kSame.data();
    if (term_.empty()) return;
    possible_ = Spellings(static_cast<uint8_t>(term_.front()), first_) &&
                Spellings(static_cast<uint8_t>(term_.back()), last_);
  }

  // Index of the first occurrence at or behind from, or npos.
  std::size_t Find(std::string_view text, std::size_t from) const {
    const std::size_t m = term_.size();
    const std::size_t n = text.size();
    if (m == 0 || !possible_ || from > n || n - from < m) return std::string_view::npos;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t lastStart = n - m;
    std::size_t pos = from;
#if defined(__SSE2__)
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(first_[0]));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(first_[1]));
    const __m128i l0 = _mm_set1_epi8(static_cast<char>(last_[0]));
    const __m128i l1 = _mm_set1_epi8(static_cast<char>(last_[1]));
    // 64 starts at a time while they fit, then sixteen.
    for (; pos + 63 <= lastStart; pos += 64) {
      uint64_t mask = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 16 * k));
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 16 * k + m - 1));
        const __m128i both =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                          _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)));
        mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * k);
      }
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (Matches(t + at)) return at;
      }
    }
    // Sixteen starts pos .. pos + 15 whose last characters all lie in text;
    // the last block is moved back to end at the last start, and the starts
    // before pos that it then covers are masked out.
    if (pos <= lastStart && lastStart >= 15) {
      for (;;) {
        unsigned skip = 0;
        if (pos + 15 > lastStart) {
          skip = static_cast<unsigned>(pos + 15 - lastStart);
          pos = lastStart - 15;
        }
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + m - 1));
        const __m128i firstHits = _mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1));
        const __m128i lastHits = _mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1));
        unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHits, lastHits)));
        for (mask = mask >> skip << skip; mask != 0; mask &= mask - 1) {
          const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctz(mask));
          if (Matches(t + at)) return at;
        }
        pos += 16;
        if (pos > lastStart) return std::string_view::npos;
      }
    }
#endif
    for (; pos <= lastStart; ++pos) {
      if (fold_[t[pos]] == static_cast<uint8_t>(term_.front()) && Matches(t + pos)) return pos;
    }
    return std::string_view::npos;
  }

 private:
  // The (at most two) bytes that fold to c; false when none does.
  bool Spellings(uint8_t c, std::array<uint8_t, 2>& out) const {
    int found = 0;
    for (int b = 0; b < 256; ++b) {
      if (fold_[b] != c) continue;
      out[found == 0 ? 0 : 1] = static_cast<uint8_t>(b);
      if (found++ == 0) out[1] = out[0];
    }
    return found > 0;
  }

  bool Matches(const uint8_t* at) const {
    const auto* p = reinterpret_cast<const uint8_t*>(term_.data());
    for (std::size_t j = 0; j < term_.size(); ++j) {
      if (fold_[at[j]] != p[j]) return false;
    }
    return true;
  }

  bool ready_ = false;
  std::string term_;
  bool ignoreCase_ = false;
  const uint8_t* fold_ = kSame.data();
  bool possible_ = false;
  std::array<uint8_t, 2> first_{}, last_{};
};

TermMatcher Matcher;

// Line numbers stop at the largest number rather than wrap around.
void Count(uint32_t& lineNumber, std::size_t lines) {
  const std::size_t room = std::numeric_limits<uint32_t>::max() - lineNumber;
  lineNumber += static_cast<uint32_t>(std::min(lines, room));
}

}  // namespace

bool IsWordChar(uint8_t c) {
  return kWordChars[c];
}

void UpperCaseGerman(std::string& s) {
  for (char& c : s) c = static_cast<char>(kUpper[static_cast<uint8_t>(c)]);
}

bool IsWholeWord(std::string_view line, std::size_t column, std::size_t length) {
  if (column == 0 || column - 1 + length > line.size()) return false;
  const std::size_t first = column - 1;       // index of the first character
  const std::size_t behind = first + length;  // index behind the last one
  if (first > 0 && IsWordChar(static_cast<uint8_t>(line[first - 1]))) return false;
  return behind == line.size() || !IsWordChar(static_cast<uint8_t>(line[behind]));
}

bool FindNextHit(TextReader& file, std::string& line, uint16_t& column, uint32_t& lineNumber,
                 std::string_view term, bool ignoreCase, bool wholeWords) {
  if (term.empty()) return false;
  Matcher.Prepare(term, ignoreCase);
  std::size_t from = column == 0 ? 0 : column - 1 + term.size();
  for (;;) {
    if (column == 0) {
      // Lines that cannot hold the term are only counted, not read.
      Count(lineNumber, file.SkipLines(kSearchLineLength, [](std::string_view bytes) {
        return Matcher.Find(bytes, 0);
      }));
      if (!file.ReadLine(line, kSearchLineLength)) return false;
      Count(lineNumber, 1);
      from = 0;
    }
    const std::size_t at = Matcher.Find(line, from);
    if (at == std::string_view::npos) {
      column = 0;
      continue;
    }
    column = static_cast<uint16_t>(at + 1);
    if (wholeWords && !IsWholeWord(line, column, term.size())) {
      from = at + term.size();
      continue;
    }
    // The line as searched: only a line with a hit is ever looked at, so
    // it is upper-cased only then (again on a further hit: that changes
    // nothing).
    if (ignoreCase) UpperCaseGerman(line);
    return true;
  }
}
