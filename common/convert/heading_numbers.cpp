/*
 * Works on numbers such as 1.2 in front of a heading: trims a number entry, counts a number's
 * parts, and cuts a given number off.
 */
#include "common/convert/heading_numbers.h"

#include <climits>

std::string_view NumberOfEntry(std::string_view entry) {
  if (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
  return entry;
}

int LeadingNumberParts(std::string_view heading) {
  int parts = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t start = at;
    while (at < heading.size() && heading[at] >= '0' && heading[at] <= '9') ++at;
    // A digit must follow every point: 1.2 gives 2, but 1. gives 0.
    if (at == start) return 0;
    if (parts < INT_MAX) ++parts;
    if (at == heading.size() || heading[at] == ' ') return parts;
    if (heading[at] != '.') return 0;
    ++at;
  }
}

bool StripHeadingNumber(std::string& heading, std::string_view number) {
  if (number.empty() || !std::string_view(heading).starts_with(number)) return false;
  if (heading.size() == number.size()) {
    heading.clear();
    return true;
  }
  // Keeps number 1 from being cut out of 10 or 1.2.
  if (heading[number.size()] != ' ') return false;
  heading.erase(0, number.size() + 1);
  return true;
}
