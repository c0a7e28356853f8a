#pragma once

// Options of the editor's find and replace, decoded from the option letters
// typed at the "Options: " prompt (B, G, N, U, W).
struct SearchOptions {
  bool ignoreCase = false;  // U: a-z compare equal to A-Z
  bool wholeWords = false;  // W: neighbours of a match are no word characters
  bool backward = false;    // B: search towards the start of the text
  bool global = false;      // G: replace from the start (or end) throughout
  bool noQuery = false;     // N: replace without asking

  bool operator==(const SearchOptions&) const = default;
};
