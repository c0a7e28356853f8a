/*
 * Reads and rewrites a project's word list, one word a line. AddProjectWord trims and checks the
 * word, reads the list afresh, and writes the whole of it back sorted. Nothing is written when the
 * word is refused or already there, or when the list is full or could not be read whole.
 */
#include "zweig/spell/project_words.h"

#include <algorithm>
#include <cstddef>

#include "common/project/side_files.h"

namespace {

constexpr std::size_t kMaxWords = 100000;
constexpr std::size_t kMaxLineLength = 255;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ProjectWordsPath(std::string_view pathAndName) {
  return SideFilePath(pathAndName, "zww");
}

ProjectWordFile ReadProjectWords(std::string_view pathAndName) {
  SideFileLines read = ReadSideFileLines(ProjectWordsPath(pathAndName), kMaxWords, kMaxLineLength);
  ProjectWordFile file;
  file.readable = read.readable;
  for (const std::string& line : read.lines) {
    const std::string_view word = Trimmed(line);
    if (!word.empty()) file.words.emplace_back(word);
  }
  return file;
}

bool AddProjectWord(std::string_view pathAndName, std::string_view word) {
  word = Trimmed(word);
  if (word.empty() || word.size() > kMaxLineLength) return false;
  // A line end or Ctrl-Z inside would make other lines of it.
  for (char c : word) {
    // Without the cast a letter such as ö (94h) would be negative where char is signed, and be
    // refused.
    if (static_cast<uint8_t>(c) < 0x20) return false;
  }
  ProjectWordFile file = ReadProjectWords(pathAndName);
  if (!file.readable) return false;
  std::vector<std::string>& words = file.words;
  // Compared byte for byte: "Haus" and "haus" are two entries.
  if (std::find(words.begin(), words.end(), word) != words.end()) return true;
  if (words.size() >= kMaxWords) return false;
  words.emplace_back(word);
  std::sort(words.begin(), words.end());
  // unique drops only equal neighbours, so the sort has to come first.
  words.erase(std::unique(words.begin(), words.end()), words.end());

  return WriteSideFileLines(ProjectWordsPath(pathAndName), words);
}
