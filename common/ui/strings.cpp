/*
 * Works on single bytes and blanks; UpperCase changes its argument in place, while the other
 * helpers hand back new values that do not refer to the argument's storage.
 */
#include "common/ui/strings.h"

char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void UpperCase(std::string& s) {
  for (char& c : s) c = UpperChar(c);
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string CutTo(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, n));
}

std::string PadRight(std::string_view s, std::size_t n) {
  // Cutting comes first, so resize only has to pad: with n = 3, "abcd" becomes "abc" and "a"
  // becomes "a" plus two blanks.
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string Blanks(std::size_t n) {
  return std::string(n, ' ');
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out += part;
  return out;
}
