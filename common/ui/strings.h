// String helpers. Strings hold CP437 bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

// Upper-cases s in place; only a-z change (umlauts and sharp s stay).
void UpperCase(std::string& s);
// Upper-case form of one character under the same rule.
char UpperChar(char c);
// s without trailing blanks.
std::string TrimRight(std::string_view s);
// s cut to at most n characters.
std::string CutTo(std::string_view s, std::size_t n);
// s filled with blanks and cut to exactly n characters.
std::string PadRight(std::string_view s, std::size_t n);
// n blanks.
std::string Blanks(std::size_t n);
// The parts one after another. Built by appending: GCC 12 takes a short
// literal put in front of a string (" " + s) for an overlapping copy
// (-Wrestrict) in Release builds.
std::string Joined(std::initializer_list<std::string_view> parts);

// A string of at most N characters held inline (length byte, then the
// characters), so records holding it can be copied byte by byte into heap
// blocks and list entries. Longer texts are cut to N on assignment.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

  uint8_t len = 0;
  char chars[N] = {};

  ShortString() = default;
  // Implicit on purpose: texts are assigned to records' string fields.
  ShortString(std::string_view s) { Assign(s); }
  ShortString(const std::string& s) { Assign(s); }
  ShortString(const char* s) { Assign(s); }

  void Assign(std::string_view s) {
    len = static_cast<uint8_t>(std::min(s.size(), N));
    std::memcpy(chars, s.data(), len);
    std::memset(chars + len, 0, N - len);
  }
  std::string_view View() const { return std::string_view(chars, len); }
  std::string Str() const { return std::string(chars, len); }
  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  static constexpr std::size_t capacity() { return N; }
  // 0-based character access; i must be below size().
  char operator[](std::size_t i) const { return chars[i]; }
};
