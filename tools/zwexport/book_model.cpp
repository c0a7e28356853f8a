/*
 * Derives titles, lines, plain text and an identifier from the book's data types. Chapters and
 * contents lines build their titles through the same NumberedTitle, so the two read alike. The
 * functions keep no state.
 */
#include "tools/zwexport/book_model.h"

#include <cstdio>

namespace book {

namespace {

std::string NumberedTitle(const std::string& number, const std::string& heading) {
  if (number.empty()) return heading;
  if (heading.empty()) return number;
  return number + " " + heading;
}

// 64-bit FNV-1a, continued over several texts.
uint64_t Fnv(uint64_t hash, std::string_view text) {
  for (char c : text) {
    // The cast keeps bytes above 127 from being sign-extended into the upper bits.
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::string Chapter::Title() const {
  return NumberedTitle(number, heading);
}

std::string ContentsLine::Title() const {
  return NumberedTitle(number, heading);
}

bool HasLineBreak(const Spans& spans) {
  for (const Span& span : spans) {
    if (span.kind == Span::Kind::LineBreak) return true;
  }
  return false;
}

// A final newline ends the last line and opens no new one; an empty text gives one empty line. The
// views point into block, which must outlive them.
std::vector<std::string_view> CodeLines(const Block& block) {
  std::string_view text = block.text;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string PlainText(const Spans& spans) {
  std::string out;
  for (const Span& span : spans) {
    out += span.kind == Span::Kind::LineBreak ? std::string(" ") : span.text;
  }
  return out;
}

std::string StableIdentifier(const BookInfo& info) {
  uint64_t a = Fnv(0xcbf29ce484222325ull, info.title);
  // The zero byte keeps title "ab" with author "c" apart from "a" with "bc".
  a = Fnv(a, std::string_view("\0", 1));
  a = Fnv(a, info.author);
  const uint64_t b0 = Fnv(a ^ 0x5bd1e995ull, "zweigwerk");
  uint64_t b = Fnv(b0, info.author);
  // Version 5 and the RFC 4122 variant in their places.
  a = (a & ~0xF000ull) | 0x5000ull;
  // Sets the top two bits to 10, so the fourth group begins with 8, 9, a or b.
  b = (b & ~(0xC000ull << 48)) | (0x8000ull << 48);
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return std::string("urn:uuid:") + text;
}

}  // namespace book
