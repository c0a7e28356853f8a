// Spelling in the built-in editor (Ctrl-Q N): from the cursor on, each word
// the spell checker does not accept is highlighted in its line, and a list
// window offers the dictionary's suggestions and what else can be done with
// the word: skip it, skip it everywhere, put it into the project's word
// list, or type a correction. Esc ends the check; every change to the text
// is one undo step.
#pragma once

#include <string>
#include <vector>

struct Editor;

inline constexpr char kSpellingDone[] = "Keine weiteren unbekannten W\x94rter <ESC> ";

// What the user chose for an unknown word.
struct SpellChoice {
  enum Kind { Replace, Skip, SkipEverywhere, AddToList, End } kind = End;
  std::string replacement;  // Replace: the word that takes its place
};

// The entries of the list window for a word with these suggestions: the
// suggestions (numbered 1 to 9), then the other choices.
std::vector<std::string> SpellChoiceLines(const std::vector<std::string>& suggestions);

// Ctrl-Q N (the caller checks commandsEnabled).
void RunSpellCheck(Editor& ed);
