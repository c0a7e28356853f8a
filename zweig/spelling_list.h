// Spelling over the whole project (F7 in the tree view): every heading and
// every linked text is checked, and the words the dictionary does not know
// are listed with their counts in the window " Rechtschreibung ", from
// which the first place of a word is opened: a text in the built-in editor
// at the word, a heading in the topic's parameter form.
#pragma once

#include <string>
#include <vector>

#include "common/ui/keyboard.h"
#include "zweig/spell/unknown_words.h"

constexpr KeyCode KeySpelling = KeyF7;

inline constexpr char kSpellingTitle[] = " Rechtschreibung ";
inline constexpr char kNoUnknownWords[] = "Keine unbekannten W\x94rter gefunden.";

// The lines of the list window: the word, its count and its first place.
std::string SpellingListLine(const UnknownWord& word);

// Checks the open project (ProjectTree, Options.globalPath and projectName)
// with the progress window; false when no check could run (the dictionary
// is missing: its message was shown). stopped tells that a key ended the
// walk early.
[[nodiscard]] bool CheckProjectSpelling(std::vector<UnknownWord>& words, bool& stopped);

// F7: checks the project and shows the list until Esc. Keys of the list:
// Enter opens the word's first place (and checks again afterwards), W puts
// the word into the project's word list, U (or Ü) switches whether the
// headings' words count as right (remembered in zweig.ini) and checks
// again.
void ShowProjectSpelling();
