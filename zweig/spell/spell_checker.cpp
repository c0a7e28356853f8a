#include "zweig/spell/spell_checker.h"

#include <nuspell/dictionary.hxx>
#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>

#include "common/host/cp437.h"
#include "zweig/spell/spell_words.h"

namespace {

constexpr const char* kDictionaryFolders[] = {"/usr/share/hunspell/", "/usr/share/myspell/",
                                              "/usr/share/myspell/dicts/"};
// The answers kept; a text of more different words than this starts over.
constexpr std::size_t kMostKept = 1u << 20;

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The word count that a .dic file's first line gives is what the library
// makes room for before it reads a word: a count beyond what the file can
// hold (every word takes a byte and a line end) would take memory for
// words that are not there, gigabytes for a damaged file.
bool WordCountFits(const std::string& dic) {
  struct stat st{};
  std::ifstream in(dic, std::ios::binary);
  if (stat(dic.c_str(), &st) != 0 || !in) return false;
  char head[32] = {};
  in.read(head, sizeof head - 1);
  std::string_view first(head, static_cast<std::size_t>(in.gcount()));
  if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
  uint64_t count = 0;
  for (std::size_t i = 0; i < first.size() && first[i] >= '0' && first[i] <= '9'; ++i) {
    count = count * 10 + static_cast<uint64_t>(first[i] - '0');
    if (count > static_cast<uint64_t>(st.st_size)) return false;
  }
  return true;
}

// The word with its first letter in capitals.
std::string FirstCapital(std::string_view word) {
  std::string out(word);
  if (!out.empty()) out[0] = Cp437Upper(out[0]);
  return out;
}

}  // namespace

struct SpellChecker::Engine {
  nuspell::Dictionary dictionary;
};

std::string FindDictionaryFile(std::string_view name) {
  if (name.empty()) return {};
  std::string given(name);
  if (given.find('/') != std::string::npos) {
    if (!EndsWith(given, ".aff")) given += ".aff";
    return IsRegularFile(given) ? given : std::string();
  }
  for (const char* folder : kDictionaryFolders) {
    std::string path = std::string(folder) + given + ".aff";
    if (IsRegularFile(path)) return path;
  }
  return {};
}

void WordSet::Add(std::string_view word) {
  if (word.empty()) return;
  exact_.emplace(word);
  // A word in small letters is right with a capital at the start as well.
  if (!AllCapitals(word)) exact_.emplace(FirstCapital(word));
  capitals_.emplace(SpellUpper(word));
}

bool WordSet::Contains(std::string_view word) const {
  if (exact_.find(word) != exact_.end()) return true;
  return AllCapitals(word) && capitals_.find(word) != capitals_.end();
}

void WordSet::Clear() {
  exact_.clear();
  capitals_.clear();
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

DictionaryLoad SpellChecker::Load(std::string_view name) {
  const std::string aff = FindDictionaryFile(name);
  if (aff.empty()) return DictionaryLoad::Missing;
  std::string dic = aff.substr(0, aff.size() - 4) + ".dic";
  if (!IsRegularFile(dic)) return DictionaryLoad::Missing;
  if (!WordCountFits(dic)) return DictionaryLoad::Unreadable;
  auto engine = std::make_unique<Engine>();
  // The library reports a dictionary it cannot read by throwing; nothing
  // of it goes further than this.
  try {
    engine->dictionary.load_aff_dic(std::filesystem::path(aff));
  } catch (const std::exception&) {
    return DictionaryLoad::Unreadable;
  }
  dictionary_ = std::move(engine);
  name_ = std::string(name);
  known_.clear();
  return DictionaryLoad::Loaded;
}

bool SpellChecker::DictionaryKnows(std::string_view word) {
  const auto found = known_.find(word);
  if (found != known_.end()) return found->second;
  if (dictionary_ == nullptr) return true;
  if (known_.size() >= kMostKept) known_.clear();
  const bool known = dictionary_->dictionary.spell(Cp437ToUtf8(word));
  known_.emplace(std::string(word), known);
  return known;
}

bool SpellChecker::Accepts(std::string_view word, bool pointBehind) {
  if (word.empty() || IgnoredByForm(word)) return true;
  if (projectWords_.Contains(word) || skipped_.Contains(word)) return true;
  if (headingsCount && headingWords_.Contains(word)) return true;
  if (pointBehind) {
    std::string withPoint(word);
    withPoint += '.';
    if (DictionaryKnows(withPoint)) return true;
  } else if (DictionaryKnows(word)) {
    return true;
  }
  // A compound with hyphens is right when each of its parts is, each
  // judged as a word of its own ("NABU-Gruppe", "Kapitel-3").
  const std::size_t hyphen = word.find('-');
  if (hyphen == std::string_view::npos || hyphen + 1 >= word.size()) return false;
  std::string_view rest = word;
  while (!rest.empty()) {
    const std::size_t end = rest.find('-');
    const std::string_view part = rest.substr(0, end);
    const bool last = end == std::string_view::npos || end + 1 == rest.size();
    if (!part.empty() && !Accepts(part, last && pointBehind)) return false;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

std::vector<std::string> SpellChecker::Suggestions(std::string_view word, std::size_t most) {
  std::vector<std::string> out;
  if (dictionary_ == nullptr) return out;
  std::vector<std::string> found;
  try {
    dictionary_->dictionary.suggest(Cp437ToUtf8(word), found);
  } catch (const std::exception&) {
    return out;
  }
  for (const std::string& utf8 : found) {
    if (out.size() >= most) break;
    std::string cp437;
    // A suggestion the code page cannot spell could not be put in the text.
    if (!HostNameToCp437(utf8, cp437) || cp437.empty()) continue;
    bool control = false;
    for (char c : cp437) control = control || static_cast<uint8_t>(c) < 0x20;
    if (!control && cp437 != word) out.push_back(std::move(cp437));
  }
  return out;
}

std::string DictionaryMessage(DictionaryLoad load, std::string_view name) {
  std::string shown(name);
  if (shown.size() > 20) shown = shown.substr(0, 20);
  if (load == DictionaryLoad::Unreadable) {
    return "W\x94rterbuch " + shown + " ist nicht lesbar";
  }
  if (name == kDefaultDictionary) {
    return std::string("Kein deutsches W\x94rterbuch: bitte das Paket ") + kDictionaryPackage +
           " installieren";
  }
  return "W\x94rterbuch " + shown + " nicht gefunden (Paket " + kDictionaryPackage + "?)";
}
