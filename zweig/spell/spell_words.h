// The words of a line as the spelling sees them: runs of letters and digits
// of code page 437, joined by single hyphens or points between them
// ("Honig-Glas", "z.B"), a hyphen at the end kept where a word breaks off
// ("Wörter- und Satzlehre"). A point right behind a word is not part of it
// but is noted, so that an abbreviation ("usw.") can be tried with it.
// Apostrophes, quotes, brackets and every other character end a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Letters of the code page that words are made of: a-z, A-Z, the accented
// letters 80h-9Ah and A0h-A5h, and ß (E1h).
bool IsSpellLetter(uint8_t c);

struct LineWord {
  std::size_t column = 0;       // of the first character, from 1
  std::size_t length = 0;       // in characters (bytes)
  bool pointBehind = false;     // a point follows directly
};

// Calls f(LineWord) for the words of line, in order.
template <typename F>
void ForEachLineWord(std::string_view line, F f);
// The words of line, in order.
std::vector<LineWord> LineWords(std::string_view line);

inline std::string_view WordText(std::string_view line, const LineWord& word) {
  return line.substr(word.column - 1, word.length);
}

// Words the check passes over by their form: those holding a digit ("A4",
// "3D") and those written in capitals of at most five letters ("KGB").
bool IgnoredByForm(std::string_view word);

// The word with its letters in capitals (a-z and the accented letters that
// have a capital in the code page).
std::string SpellUpper(std::string_view word);
// True when no letter of word is a small one (and it holds a letter).
bool AllCapitals(std::string_view word);

namespace spell_detail {
inline bool IsWordPart(uint8_t c) {
  return IsSpellLetter(c) || (c >= '0' && c <= '9');
}
}  // namespace spell_detail

template <typename F>
void ForEachLineWord(std::string_view line, F f) {
  using spell_detail::IsWordPart;
  const std::size_t n = line.size();
  auto at = [&](std::size_t i) { return static_cast<uint8_t>(line[i]); };
  std::size_t i = 0;
  while (i < n) {
    if (!IsWordPart(at(i))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    for (;;) {
      while (i < n && IsWordPart(at(i))) ++i;
      // One hyphen or point between two word characters joins them.
      if (i + 1 < n && (at(i) == '-' || at(i) == '.') && IsWordPart(at(i + 1))) {
        ++i;
        continue;
      }
      break;
    }
    // A hyphen where the word breaks off ("Wörter- und"), not a dash ("--").
    if (i < n && at(i) == '-' && (i + 1 == n || at(i + 1) != '-')) ++i;
    LineWord word;
    word.column = start + 1;
    word.length = i - start;
    word.pointBehind = i < n && at(i) == '.';
    f(word);
  }
}
