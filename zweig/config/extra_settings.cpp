#include "zweig/config/extra_settings.h"

#include <cstddef>
#include <string_view>

#include "common/host/files.h"
#include "common/ui/strings.h"

ExtraSettings Extras;

namespace {

constexpr std::size_t kMaxLines = 200;
constexpr std::size_t kMaxLineLength = 255;
constexpr char kHeader[] = "; ZWEIGWERK: Einstellungen, die zweig.opt nicht kennt";

// One setting of the file: its name as written, and its field.
struct Setting {
  const char* name;
  bool ExtraSettings::*flag = nullptr;
  std::string ExtraSettings::*text = nullptr;
};

const Setting kSettings[] = {
    {"Kapitelnummern", &ExtraSettings::chapterNumbers},
    {"Woerterbuch", nullptr, &ExtraSettings::dictionary},
    {"Titelwoerter", &ExtraSettings::headingWordsKnown},
};

// The lines of the file as read; the known ones are rewritten on saving.
std::vector<std::string> fileLines;
// The settings as the file gave them.
ExtraSettings loaded;
// False when the file held more than was read.
bool fileWhole = true;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  UpperCase(out);
  return out;
}

// The setting a "Name=Wert" line sets, with its value as written; nullptr
// for a line without "=" or of an unknown name.
const Setting* LineSetting(std::string_view line, std::string_view& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return nullptr;
  const std::string name = Upper(Trimmed(line.substr(0, eq)));
  value = Trimmed(line.substr(eq + 1));
  for (const Setting& s : kSettings) {
    if (Upper(s.name) == name) return &s;
  }
  return nullptr;
}

// The switch a value names; false when it names none.
bool ParseSwitch(std::string_view text, bool& on) {
  const std::string value = Upper(text);
  if (value == "EIN" || value == "JA" || value == "1") {
    on = true;
  } else if (value == "AUS" || value == "NEIN" || value == "0") {
    on = false;
  } else {
    return false;
  }
  return true;
}

void Apply(const Setting& s, std::string_view value, ExtraSettings& into) {
  if (s.flag != nullptr) {
    bool on = false;
    if (ParseSwitch(value, on)) into.*s.flag = on;
  } else if (s.text != nullptr && !value.empty()) {
    into.*s.text = std::string(value);
  }
}

std::string ValueLine(const Setting& s, const ExtraSettings& from) {
  std::string line = std::string(s.name) + "=";
  if (s.flag != nullptr) line += from.*s.flag ? "ein" : "aus";
  if (s.text != nullptr) line += from.*s.text;
  return line;
}

bool SameValue(const Setting& s, const ExtraSettings& a, const ExtraSettings& b) {
  if (s.flag != nullptr) return a.*s.flag == b.*s.flag;
  return a.*s.text == b.*s.text;
}

}  // namespace

void ResetExtraSettings() {
  Extras = ExtraSettings{};
  loaded = ExtraSettings{};
  fileLines.clear();
  fileWhole = true;
}

void LoadExtraSettings() {
  ResetExtraSettings();
  TextReader reader;
  if (!FileExists(kExtraSettingsFileName) || !reader.Open(kExtraSettingsFileName)) return;
  std::string line;
  while (reader.ReadLine(line, kMaxLineLength + 1)) {
    if (fileLines.size() == kMaxLines || line.size() > kMaxLineLength) {
      fileWhole = false;
      break;
    }
    std::string_view value;
    if (const Setting* s = LineSetting(line, value)) Apply(*s, value, Extras);
    fileLines.push_back(line);
  }
  if (reader.Error()) fileWhole = false;
  reader.Close();
  loaded = Extras;
}

bool SaveExtraSettings() {
  if (!fileWhole) return false;
  std::vector<std::string> lines = fileLines;
  if (lines.empty()) lines.push_back(kHeader);
  std::vector<const Setting*> inFile;
  for (std::string& line : lines) {
    std::string_view value;
    if (const Setting* s = LineSetting(line, value)) {
      line = ValueLine(*s, Extras);
      inFile.push_back(s);
    }
  }
  for (const Setting& s : kSettings) {
    bool present = false;
    for (const Setting* p : inFile) present = present || p == &s;
    if (!present && !SameValue(s, Extras, loaded)) lines.push_back(ValueLine(s, Extras));
  }
  // A file longer than the reader takes would never be read whole again.
  if (lines.size() > kMaxLines) return false;

  // The new file replaces zweig.ini only once it is complete.
  TextWriter writer;
  if (!writer.Create(kExtraSettingsFileName)) return false;
  for (const std::string& line : lines) writer.WriteLine(line);
  if (!writer.Close()) return false;
  fileLines = std::move(lines);
  loaded = Extras;
  return true;
}
