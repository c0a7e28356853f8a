/*
 * Sorts code page 437 bytes into capitals and small letters and judges whole words by them. A
 * small letter is a letter that is no capital, so a byte added to IsCapital must be in
 * IsSpellLetter too. IgnoredByForm and AllCapitals both rest on this split.
 */
#include "zweig/spell/spell_words.h"

#include "common/host/cp437.h"

namespace {

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool IsCapital(uint8_t c) {
  switch (c) {
    case 0x80:  // Ç
    case 0x8E:  // Ä
    case 0x8F:  // Å
    case 0x90:  // É
    case 0x92:  // Æ
    case 0x99:  // Ö
    case 0x9A:  // Ü
    case 0xA5:  // Ñ
      return true;
    default:
      return c >= 'A' && c <= 'Z';
  }
}

// ß and the accented letters without a capital count as small letters.
bool IsSmallLetter(uint8_t c) {
  return IsSpellLetter(c) && !IsCapital(c);
}

constexpr std::size_t kShortCapitals = 5;

}  // namespace

bool IsSpellLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && c <= 0x9A) ||
         (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

std::vector<LineWord> LineWords(std::string_view line) {
  std::vector<LineWord> words;
  ForEachLineWord(line, [&](const LineWord& word) { words.push_back(word); });
  return words;
}

bool IgnoredByForm(std::string_view word) {
  std::size_t letters = 0;
  bool small = false;
  for (char ch : word) {
    const auto c = static_cast<uint8_t>(ch);
    if (IsDigit(c)) return true;
    if (IsSpellLetter(c)) ++letters;
    if (IsSmallLetter(c)) small = true;
  }
  // Hyphens and points are not counted: "USA-EU" has five letters and is passed over, "NATO-EU"
  // has six and is not.
  return !small && letters > 0 && letters <= kShortCapitals;
}

std::string SpellUpper(std::string_view word) {
  return Cp437UpperCase(word);
}

bool AllCapitals(std::string_view word) {
  bool letter = false;
  for (char ch : word) {
    const auto c = static_cast<uint8_t>(ch);
    if (IsSmallLetter(c)) return false;
    if (IsSpellLetter(c)) letter = true;
  }
  // Digits and hyphens decide nothing: "A4" gives true, "42" false for want of a letter.
  return letter;
}
