#include "zweig/output/text_search.h"

#include <array>
#include <limits>

#include "common/host/files.h"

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

// Horspool search for one term over bytes seen through a folding table (the
// upper-case table when case is ignored), so that a line need not be
// upper-cased to be searched. The skip table is built when the term or the
// folding changes, not per line.
class TermMatcher {
 public:
  void Prepare(std::string_view term, bool ignoreCase) {
    if (ready_ && ignoreCase == ignoreCase_ && term == term_) return;
    ready_ = true;
    term_.assign(term);
    ignoreCase_ = ignoreCase;
    fold_ = ignoreCase ? kUpper.data() : kSame.data();
    const std::size_t m = term_.size();
    skip_.fill(m);
    for (std::size_t j = 0; j + 1 < m; ++j) skip_[static_cast<uint8_t>(term_[j])] = m - 1 - j;
  }

  // Index of the first occurrence at or behind from, or npos.
  std::size_t Find(std::string_view text, std::size_t from) const {
    const std::size_t m = term_.size();
    const std::size_t n = text.size();
    if (m == 0 || from > n || n - from < m) return std::string_view::npos;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto* p = reinterpret_cast<const uint8_t*>(term_.data());
    const uint8_t last = p[m - 1];
    for (std::size_t pos = from; pos <= n - m;) {
      const uint8_t c = fold_[t[pos + m - 1]];
      if (c == last) {
        std::size_t j = m - 1;
        while (j > 0 && fold_[t[pos + j - 1]] == p[j - 1]) --j;
        if (j == 0) return pos;
      }
      pos += skip_[c];
    }
    return std::string_view::npos;
  }

 private:
  bool ready_ = false;
  std::string term_;
  bool ignoreCase_ = false;
  const uint8_t* fold_ = kSame.data();
  std::array<std::size_t, 256> skip_{};
};

TermMatcher Matcher;

}  // namespace

bool IsWordChar(uint8_t c) {
  return kWordChars[c];
}

uint8_t UpperGerman(uint8_t c) {
  return kUpper[c];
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
      if (!file.ReadLine(line, kSearchLineLength)) return false;
      if (lineNumber < std::numeric_limits<uint32_t>::max()) ++lineNumber;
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
