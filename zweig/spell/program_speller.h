// The spell checker of the running program: its dictionary is loaded at the
// first check and kept, and before each check it takes the project's word
// list and its headings' words afresh. The words skipped everywhere stay
// for the program run while the same project is checked.
#pragma once

#include <string>
#include <string_view>

#include "common/project/tree_store.h"
#include "zweig/spell/spell_checker.h"

SpellChecker& ProgramSpeller();

struct SpellerSetup {
  std::string dictionary;   // name or path of the dictionary
  std::string pathAndName;  // the project: directory prefix and name
  TreeStore tree = nullptr; // its topics, for the headings' words
  bool headingWordsKnown = false;
};

// Makes ProgramSpeller() ready for a check of the project: the dictionary
// loaded (unless it is already), the project's word list read, the
// headings' words taken. Anything but Loaded: no check can run (the
// message to show is DictionaryMessage).
[[nodiscard]] DictionaryLoad PrepareSpeller(const SpellerSetup& setup);

// The project's word list gets word, on disk and in the speller. False when
// the file could not be written (the word is then accepted for this run
// only).
[[nodiscard]] bool AddToProjectWords(std::string_view pathAndName, std::string_view word);

// Start-up state: no dictionary, no words. For tests.
void ResetProgramSpeller();
