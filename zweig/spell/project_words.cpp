#include "zweig/spell/project_words.h"

#include <algorithm>
#include <cstddef>

#include "common/host/cp437.h"
#include "common/host/files.h"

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
  std::string path(pathAndName);
  path += ".zww";
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + Cp437UpperCase(std::string_view(path).substr(base));
}

ProjectWordFile ReadProjectWords(std::string_view pathAndName) {
  ProjectWordFile file;
  const std::string path = ProjectWordsPath(pathAndName);
  if (!PathExists(path)) return file;
  TextReader reader;
  if (!FileExists(path) || !reader.Open(path)) {
    file.readable = false;
    return file;
  }
  std::string line;
  std::size_t lines = 0;
  while (reader.ReadLine(line, kMaxLineLength + 1)) {
    if (++lines > kMaxWords || line.size() > kMaxLineLength) {
      file.readable = false;
      break;
    }
    const std::string_view word = Trimmed(line);
    if (!word.empty()) file.words.emplace_back(word);
  }
  if (reader.Error()) file.readable = false;
  if (!reader.Close()) file.readable = false;
  return file;
}

bool AddProjectWord(std::string_view pathAndName, std::string_view word) {
  word = Trimmed(word);
  if (word.empty() || word.size() > kMaxLineLength) return false;
  // A line end or Ctrl-Z inside would make other lines of it.
  for (char c : word) {
    if (static_cast<uint8_t>(c) < 0x20) return false;
  }
  ProjectWordFile file = ReadProjectWords(pathAndName);
  if (!file.readable) return false;
  std::vector<std::string>& words = file.words;
  if (std::find(words.begin(), words.end(), word) != words.end()) return true;
  if (words.size() >= kMaxWords) return false;
  words.emplace_back(word);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());

  TextWriter writer;
  if (!writer.Create(ProjectWordsPath(pathAndName))) return false;
  for (const std::string& w : words) writer.WriteLine(w);
  return writer.Close();
}
