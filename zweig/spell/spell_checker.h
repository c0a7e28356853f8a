// The spell checker: the German dictionary (nuspell with the dictionary of
// hunspell-de-de), and around it the words a project accepts besides: its
// own word list, the words the user skips everywhere and, when asked for,
// the words of its headings. Words come and go as code page 437; they reach
// the dictionary as UTF-8 through the code page's table.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The dictionary used unless zweig.ini names another one.
inline constexpr char kDefaultDictionary[] = "de_DE";
// The package that brings it, named when it is missing.
inline constexpr char kDictionaryPackage[] = "hunspell-de-de";

// Where a dictionary named name is found: name itself when it is a path
// (with or without ".aff"), else name.aff in the folders the distribution
// keeps dictionaries in. Empty when there is none.
std::string FindDictionaryFile(std::string_view name);

enum class DictionaryLoad {
  Loaded,
  Missing,     // no such dictionary
  Unreadable,  // the files are there but could not be read as a dictionary
};

// Hashing for lookups by string_view without making a string.
struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using WordLookup = std::unordered_set<std::string, WordHash, std::equal_to<>>;

// A set of words that are right as they stand, in small letters at the
// start (a word written "haus" is right as "Haus" too, at the start of a
// sentence) and in capitals ("KUNIGUNDE" for "Kunigunde").
class WordSet {
 public:
  void Add(std::string_view word);
  bool Contains(std::string_view word) const;
  bool Empty() const { return exact_.empty(); }
  void Clear();

 private:
  WordLookup exact_;
  WordLookup capitals_;
};

class SpellChecker {
 public:
  SpellChecker();
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  // Loads the dictionary named (see FindDictionaryFile). A dictionary loaded
  // before stays when the new one cannot be loaded.
  [[nodiscard]] DictionaryLoad Load(std::string_view name);
  bool Loaded() const { return dictionary_ != nullptr; }
  // The name of the dictionary loaded.
  const std::string& Name() const { return name_; }

  // True when the word, as the line holds it (pointBehind: a point follows
  // it), needs no correction: its form is passed over (digits, short
  // capitals), one of the accepted sets holds it, or the dictionary knows
  // it (with the point, so that abbreviations are known).
  bool Accepts(std::string_view word, bool pointBehind);
  // The dictionary's suggestions that the code page can spell, at most
  // `most` of them, best first.
  std::vector<std::string> Suggestions(std::string_view word, std::size_t most);

  // The project's own word list, the words skipped everywhere (for the
  // program run) and the headings' words (used while headingsCount).
  WordSet& ProjectWords() { return projectWords_; }
  WordSet& SkippedWords() { return skipped_; }
  WordSet& HeadingWords() { return headingWords_; }
  bool headingsCount = false;

 private:
  bool DictionaryKnows(std::string_view word);

  struct Engine;
  std::unique_ptr<Engine> dictionary_;
  std::string name_;
  // What the dictionary said of each word asked (with the point, if any).
  std::unordered_map<std::string, bool, WordHash, std::equal_to<>> known_;
  WordSet projectWords_;
  WordSet skipped_;
  WordSet headingWords_;
};

// The message shown when the dictionary cannot be used.
std::string DictionaryMessage(DictionaryLoad load, std::string_view name);
