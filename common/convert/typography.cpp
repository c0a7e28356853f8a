#include "common/convert/typography.h"

#include <array>
#include <cstdint>

#include "common/host/cp437.h"

namespace {

constexpr std::string_view kLowDouble = "\xE2\x80\x9E";   // „
constexpr std::string_view kHighDouble = "\xE2\x80\x9C";  // “
constexpr std::string_view kLowSingle = "\xE2\x80\x9A";   // ‚
constexpr std::string_view kHighSingle = "\xE2\x80\x98";  // ‘
constexpr std::string_view kApostrophe = "\xE2\x80\x99";  // ’
constexpr std::string_view kEnDash = "\xE2\x80\x93";      // –
constexpr std::string_view kEmDash = "\xE2\x80\x94";      // —
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";    // …

constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> set{};
  for (char c : std::string_view("\"'-.")) set[static_cast<uint8_t>(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A letter starts at text[i]: an ASCII letter or any character beyond
// ASCII (the umlauts and the other letters of the languages written here).
bool LetterAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return false;
  const auto b = static_cast<uint8_t>(text[i]);
  return IsAsciiLetter(text[i]) || b >= 0xC0;
}

// The short forms written with an apostrophe in front: 's, 'n, 'ne, 'nen,
// 'nem, 'ner, 'nes, standing as a word of their own.
bool ShortFormAt(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && IsAsciiLetter(text[end])) ++end;
  if (LetterAt(text, end)) return false;  // the word goes on beyond ASCII
  const std::string_view word = text.substr(i, end - i);
  for (std::string_view form : {"s", "n", "ne", "nen", "nem", "ner", "nes"}) {
    if (word == form) return true;
  }
  return false;
}

// What stands behind a straight quote that follows a blank lets it close a
// quote that is open: a blank, punctuation or the end of the run (as in
// " Projekt-Baum ", a title quoted with its blanks).
bool ClosingBehind(std::string_view text, std::size_t i) {
  if (i >= text.size()) return true;
  return std::string_view(" \t\r\n.,;:!?)]}").find(text[i]) != std::string_view::npos;
}

}  // namespace

void GermanTypography::StartBlock() {
  before_ = Before::Space;
  singleOpen_ = false;
  doubleOpen_ = false;
}

void GermanTypography::AfterWord() {
  before_ = Before::Word;
}

void GermanTypography::AfterSpace() {
  before_ = Before::Space;
}

// What the last character of text (not empty) means for a quote behind it.
void GermanTypography::Classify(std::string_view text) {
  std::size_t start = text.size() - 1;
  const auto last = static_cast<uint8_t>(text[start]);
  if (last < 0x80) {
    switch (last) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        before_ = Before::Space;
        break;
      case '(':
      case '[':
      case '{':
      case '/':
        before_ = Before::Open;
        break;
      default:
        before_ = Before::Word;
        break;
    }
    return;
  }
  while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  const Utf8Step step = DecodeUtf8(text.substr(start));
  const char32_t ch = step.status == Utf8Step::Ok ? step.ch : 0;
  if (ch == 0xA0 || (ch >= 0x2000 && ch <= 0x200B) || ch == 0x202F || ch == 0x3000) {
    before_ = Before::Space;
  } else if (ch == 0x201E || ch == 0x201A || ch == 0x2013 || ch == 0x2014 || ch == 0xBB) {
    before_ = Before::Open;
  } else {
    before_ = Before::Word;
  }
}

void GermanTypography::AppendText(std::string& out, std::string_view run) {
  std::size_t i = 0;
  const std::size_t n = run.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && !kSpecial[static_cast<uint8_t>(run[j])]) ++j;
    if (j > i) {
      out.append(run.substr(i, j - i));
      Classify(run.substr(i, j - i));
    }
    if (j == n) break;
    const char c = run[j];
    if (c == '-' || c == '.') {
      std::size_t k = j;
      while (k < n && run[k] == c) ++k;
      const std::size_t count = k - j;
      if (c == '-' && count == 2) {
        out += kEnDash;
        before_ = Before::Open;
      } else if (c == '-' && count == 3) {
        out += kEmDash;
        before_ = Before::Open;
      } else if (c == '.' && count == 3) {
        out += kEllipsis;
        before_ = Before::Word;
      } else {
        out.append(count, c);
        before_ = Before::Word;
      }
      i = k;
      continue;
    }
    if (c == '"') {
      if (before_ == Before::Word || (doubleOpen_ && ClosingBehind(run, j + 1))) {
        out += kHighDouble;
        doubleOpen_ = false;
        before_ = Before::Word;
      } else {
        out += kLowDouble;
        doubleOpen_ = true;
        before_ = Before::Open;
      }
    } else if (before_ == Before::Word) {  // a single quote behind a word
      if (LetterAt(run, j + 1) || !singleOpen_) {
        out += kApostrophe;
      } else {
        out += kHighSingle;
        singleOpen_ = false;
      }
      before_ = Before::Word;
    } else if ((j + 1 < n && IsDigit(run[j + 1])) || ShortFormAt(run, j + 1)) {
      out += kApostrophe;
      before_ = Before::Word;
    } else {
      out += kLowSingle;
      singleOpen_ = true;
      before_ = Before::Open;
    }
    i = j + 1;
  }
}

std::string GermanTypographyOf(std::string_view run) {
  GermanTypography typography;
  std::string out;
  out.reserve(run.size() + run.size() / 8);
  typography.AppendText(out, run);
  return out;
}
