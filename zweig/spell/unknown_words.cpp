/*
 * Gathers the words the checker refuses into a map keyed by their exact spelling. AddHeading and
 * AddText both feed AddLine, which either raises a word's count or stores it with its place and
 * context. Only the first meeting sets the place, so the order of the calls decides which one is
 * kept. Words() copies the entries out in the order of SpellListBefore.
 */
#include "zweig/spell/unknown_words.h"

#include <algorithm>

#include "common/host/files.h"
#include "common/host/text_file.h"
#include "zweig/spell/markdown_mask.h"
#include "zweig/spell/spell_words.h"

namespace {

// Lines as the editor holds them.
constexpr std::size_t kLineLength = 255;
// The context kept of a first place: from this many characters before the
// word, this long.
constexpr std::size_t kContextBefore = 12;
constexpr std::size_t kContextLength = 60;

// The letters of a word as the list compares them.
std::string SortKey(std::string_view word) {
  std::string key;
  key.reserve(word.size() + 2);
  for (char ch : word) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case 0x84:  // ä
      case 0x8E:  // Ä
      case 0x83:  // â
      case 0x85:  // à
      case 0x86:  // å
      case 0x8F:  // Å
      case 0xA0:  // á
        key += 'a';
        break;
      case 0x94:  // ö
      case 0x99:  // Ö
      case 0x93:  // ô
      case 0x95:  // ò
      case 0xA2:  // ó
        key += 'o';
        break;
      case 0x81:  // ü
      case 0x9A:  // Ü
      case 0x96:  // û
      case 0x97:  // ù
      case 0xA3:  // ú
        key += 'u';
        break;
      case 0x82:  // é
      case 0x90:  // É
      case 0x88:  // ê
      case 0x89:  // ë
      case 0x8A:  // è
        key += 'e';
        break;
      case 0xE1:  // ß
        key += "ss";
        break;
      default:
        // A letter not listed above, such as ç (87h), keeps its byte and so sorts behind z.
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : ch;
        break;
    }
  }
  return key;
}

}  // namespace

bool SpellListBefore(std::string_view a, std::string_view b) {
  const std::string ka = SortKey(a);
  const std::string kb = SortKey(b);
  if (ka != kb) return ka < kb;
  // "Bar" and "Bär" share the key "bar"; the bytes then put "Bar" first (61h before 84h).
  return a < b;
}

void UnknownWordCollector::AddLine(std::string_view line, std::string_view shown,
                                   const WordPlace& place) {
  ForEachLineWord(line, [&](const LineWord& w) {
    const std::string_view text = WordText(line, w);
    if (checker_.Accepts(text, w.pointBehind)) return;
    auto found = words_.find(text);
    if (found != words_.end()) {
      ++found->second.count;
      return;
    }
    // Tested after the look-up, so words already held go on being counted when the map is full.
    if (words_.size() >= kMostWords) {
      ++leftOut_;
      return;
    }
    UnknownWord entry;
    entry.word = std::string(text);
    entry.count = 1;
    entry.first = place;
    entry.first.column = static_cast<uint32_t>(w.column);
    // The context starts at a word before this one, not inside it.
    const std::size_t start = w.column - 1;
    // A word at column 21 has start 20 and from 8. If the next blank stands at index 10, from
    // moves on to 11; with no blank in between it ends at start.
    std::size_t from = start > kContextBefore ? start - kContextBefore : 0;
    while (from > 0 && from < start && shown[from - 1] != ' ') ++from;
    // from was worked out on line, so shown must have the same columns.
    entry.context = std::string(shown.substr(from, kContextLength));
    // The key is copied from entry.word before entry is moved, as a pair builds its first member
    // first.
    words_.emplace(entry.word, std::move(entry));
  });
}

void UnknownWordCollector::AddHeading(const TreeNode* topic, std::string_view heading) {
  WordPlace place;
  place.topic = topic;
  AddLine(heading, heading, place);
}

bool UnknownWordCollector::AddText(const TreeNode* topic, std::string_view fileName,
                                   TextReader& reader) {
  WordPlace place;
  place.topic = topic;
  place.fileName = std::string(fileName);
  // Each text gets its own mask, so that a code block left open does not reach into the next text.
  MarkdownMask mask;
  std::string line;
  std::string masked;
  uint32_t number = 0;
  while (reader.ReadLine(line, kLineLength)) {
    if (number < UINT32_MAX) ++number;
    place.line = number;
    if (markdown_) {
      masked = line;
      mask.Apply(masked);
      AddLine(masked, line, place);
    } else {
      AddLine(line, line, place);
    }
  }
  return !reader.Error();
}

std::vector<UnknownWord> UnknownWordCollector::Words() const {
  std::vector<std::pair<std::string, const UnknownWord*>> keyed;
  keyed.reserve(words_.size());
  for (const auto& entry : words_) keyed.emplace_back(SortKey(entry.first), &entry.second);
  // The keys are made once a word, not at each comparison; the rule must stay that of
  // SpellListBefore.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->word < b.second->word;
  });
  std::vector<UnknownWord> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(*k.second);
  return out;
}
