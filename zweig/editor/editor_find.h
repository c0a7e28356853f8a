// Find and replace of the built-in editor: the prompts on the prompt row, the
// pure line searches and the find, replace and repeat commands that work on
// the program's one editor view.
#pragma once

#include <string>
#include <string_view>

#include "zweig/editor/search_options.h"

struct Editor;

// Longest search text, replacement and option text.
inline constexpr std::size_t kMaxPromptLength = 32;

// Reads a prompt answer at the cursor into target (at most 32 characters).
// The first key decides: 7, 8, 10, 13 or 26 empty it and end the input,
// Ctrl-R keeps the previous value for editing, any other key starts anew.
void ReadPromptString(Editor& ed, std::string& target);

// Writes "Options: ", reads the option letters into optionText and decodes
// them into options.
void ReadSearchOptions(Editor& ed);

// Decodes option letters (B, G, N, U, W in either case; others ignored).
SearchOptions DecodeSearchOptions(std::string_view letters);

// Smallest 1-based position p >= from where pattern occurs in text, or 0.
// With ignoreCase, a-z and A-Z compare equal (nothing else is folded). An
// empty pattern is found at from when from <= length(text) + 1.
int FindForward(std::string_view pattern, std::string_view text, int from, bool ignoreCase);

// The last match that ends at or before limit (1-based), or 0; 0 for limit 0.
int FindBackward(std::string_view pattern, std::string_view text, int limit, bool ignoreCase);

// Searches searchText with the stored options from the cursor; on a match
// moves the view there and returns true, otherwise leaves it as it was.
bool SearchText(Editor& ed);

// Ctrl-Q F (withPrompts) and the find half of Ctrl-L.
void RunFind(Editor& ed, bool withPrompts);

// Ctrl-Q A (withPrompts) and the replace half of Ctrl-L.
void RunReplace(Editor& ed, bool withPrompts);

// Ctrl-L: the last find or replace again, without prompts.
void RepeatLastSearch(Editor& ed);
