// What the spelling reads of a project without the dictionary: the words
// of a text's lines after Markdown's code and link targets are blanked, and
// the project's word list, read and written again with a word added.
// Input: chunks of the text, the word list file and the word to add.
#include <algorithm>
#include <string>

#include "common/host/files.h"
#include "common/host/text_file.h"
#include "fuzz/fuzz_support.h"
#include "zweig/spell/markdown_mask.h"
#include "zweig/spell/project_words.h"
#include "zweig/spell/spell_words.h"

namespace {

// The word as the list takes it: without blanks and tabs around it.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void CheckLine(const std::string& original, MarkdownMask& mask) {
  std::string line = original;
  mask.Apply(line);
  fuzz::Check(line.size() == original.size(), "the mask changed a line's length");
  for (std::size_t i = 0; i < line.size(); ++i) {
    fuzz::Check(line[i] == original[i] || line[i] == ' ', "the mask put in something else");
  }
  std::size_t end = 0;
  for (const LineWord& w : LineWords(line)) {
    fuzz::Check(w.length > 0 && w.column >= 1 && w.column > end, "words overlap or are empty");
    fuzz::Check(w.column - 1 + w.length <= line.size(), "a word runs past the line");
    const auto first = static_cast<uint8_t>(line[w.column - 1]);
    fuzz::Check(IsSpellLetter(first) || (first >= '0' && first <= '9'),
                "a word starts with something else");
    end = w.column - 1 + w.length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 3);
  fuzz::WriteFile("TEXT.TXT", fuzz::ChunkAt(chunks, 0));
  {
    TextReader reader;
    fuzz::Check(reader.Open("TEXT.TXT"), "the text cannot be opened");
    MarkdownMask mask;
    std::string line;
    while (reader.ReadLine(line, 255)) CheckLine(line, mask);
    reader.Close();
  }

  const std::string list(fuzz::ChunkAt(chunks, 1));
  fuzz::WriteFile("P.ZWW", list);
  const std::string word(fuzz::ChunkAt(chunks, 2));
  const ProjectWordFile before = ReadProjectWords("P");
  if (AddProjectWord("P", word)) {
    const ProjectWordFile after = ReadProjectWords("P");
    fuzz::Check(after.readable, "a list written cannot be read");
    // A word the list holds already leaves the file as it was, in its own
    // order; a list written anew is in order.
    const bool known = std::find(before.words.begin(), before.words.end(),
                                 std::string(Trimmed(word))) != before.words.end();
    if (known) {
      fuzz::Check(fuzz::ReadFile("P.ZWW") == list, "a word the list held changed the file");
    } else {
      fuzz::Check(std::is_sorted(after.words.begin(), after.words.end()),
                  "the list is not in order");
    }
    for (const std::string& w : before.words) {
      fuzz::Check(std::find(after.words.begin(), after.words.end(), w) != after.words.end(),
                  "a word of the list was lost");
    }
  } else if (!before.readable) {
    fuzz::Check(fuzz::ReadFile("P.ZWW") == list, "a list that cannot be read whole changed");
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
