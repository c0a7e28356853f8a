// The unknown words of a whole project: every word of its headings and
// texts that the spell checker does not accept, with the number of times
// it occurs and the first place it occurs in (the walk's order: a topic's
// heading, then its text, then the topics below it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zweig/spell/spell_checker.h"

class TextReader;
struct TreeNode;

struct WordPlace {
  const TreeNode* topic = nullptr;
  std::string fileName;  // empty for a heading
  uint32_t line = 0;     // 0 for a heading, else from 1 (the editor's lines)
  uint32_t column = 0;   // from 1
};

struct UnknownWord {
  std::string word;
  uint32_t count = 0;
  WordPlace first;
  std::string context;  // the first place's line from a little before the word
};

// The order of the list: by the letters without regard to case, umlauts
// as their base letters and ß as ss; ties in the byte order.
bool SpellListBefore(std::string_view a, std::string_view b);

class UnknownWordCollector {
 public:
  // At most this many different words are kept; the rest is counted as left out.
  static constexpr std::size_t kMostWords = 200000;

  UnknownWordCollector(SpellChecker& checker, bool markdown)
      : checker_(checker), markdown_(markdown) {}

  // The words of one topic's heading.
  void AddHeading(const TreeNode* topic, std::string_view heading);
  // The words of a text read to its end (lines as the editor splits them).
  // False when the text could not be read to its end; the words read before
  // the error are kept.
  [[nodiscard]] bool AddText(const TreeNode* topic, std::string_view fileName, TextReader& reader);
  // The words found, in the list's order.
  std::vector<UnknownWord> Words() const;
  // Different words that were not kept (more than kMostWords).
  std::size_t LeftOut() const { return leftOut_; }

 private:
  // line: the words to check; shown: the line as it stands in the text.
  void AddLine(std::string_view line, std::string_view shown, const WordPlace& place);

  SpellChecker& checker_;
  bool markdown_;
  std::unordered_map<std::string, UnknownWord, WordHash, std::equal_to<>> words_;
  std::size_t leftOut_ = 0;
};
