#include "zweig/config/extra_settings.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/ui/strings.h"

ExtraSettings Extras;

namespace {

constexpr std::size_t kMaxLines = 200;
constexpr std::size_t kMaxLineLength = 255;

// The settings by their names in the file: a switch, a text or a number.
struct Setting {
  const char* name;
  bool ExtraSettings::*flag = nullptr;
  std::string ExtraSettings::*text = nullptr;
  uint32_t ExtraSettings::*number = nullptr;
};
// The largest number a setting takes: eight digits.
constexpr uint32_t kMostNumber = 99999999;
const Setting kSettings[] = {
    {"Kapitelnummern", &ExtraSettings::chapterNumbers},
    {"Tastenhinweis", &ExtraSettings::keyHint},
    {"NamenAusUeberschriften", &ExtraSettings::namesFromHeadings},
    {"Woerterbuch", nullptr, &ExtraSettings::dictionary},
    {"Titelwoerter", &ExtraSettings::headingWordsKnown},
    {"Versionen", &ExtraSettings::versions},
    {"Versionen-Ausd\x81nnen", &ExtraSettings::versionsThinned},
    {"Versionen-Kopie", nullptr, &ExtraSettings::versionsCopy},
    {"Schreibziel", &ExtraSettings::targetInStatus},
    {"Zeilenumbruch", &ExtraSettings::wordWrap},
    {"Projektziel", nullptr, nullptr, &ExtraSettings::projectTarget},
    {"Tagesziel", nullptr, nullptr, &ExtraSettings::dayTarget},
};
constexpr char kHeader[] = "; ZWEIGWERK: Einstellungen, die zweig.opt nicht kennt";

// The lines of the file as read; the known ones are rewritten on saving.
std::vector<std::string> fileLines;
// False when the file held more than was read (more or longer lines than
// the reader takes, bytes behind a Ctrl-Z, a read error).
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

// Splits "Name=Wert" (the name upper-cased, the value as written); false
// for a line without "=".
bool SplitLine(std::string_view line, std::string& name, std::string& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  name = Upper(Trimmed(line.substr(0, eq)));
  value = std::string(Trimmed(line.substr(eq + 1)));
  return true;
}

// The switch a value names; false when it names none.
bool ParseSwitch(const std::string& text, bool& on) {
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

// Decimal digits with points allowed between them; false for anything
// else and for more than kMostNumber.
bool ParseNumber(const std::string& value, uint32_t& n) {
  uint64_t v = 0;
  bool digit = false;
  for (char c : value) {
    if (c == '.' && digit) continue;
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > kMostNumber) return false;
    digit = true;
  }
  if (!digit) return false;
  n = static_cast<uint32_t>(v);
  return true;
}

std::string ValueLine(const Setting& setting) {
  std::string line = std::string(setting.name) + "=";
  if (setting.flag != nullptr) line += Extras.*setting.flag ? "ein" : "aus";
  if (setting.text != nullptr) line += Extras.*setting.text;
  if (setting.number != nullptr) line += std::to_string(Extras.*setting.number);
  return line;
}

void Apply(const Setting& setting, const std::string& value) {
  bool on = false;
  uint32_t n = 0;
  if (setting.flag != nullptr && ParseSwitch(value, on)) Extras.*setting.flag = on;
  if (setting.text != nullptr && !value.empty()) Extras.*setting.text = value;
  if (setting.number != nullptr && ParseNumber(value, n)) Extras.*setting.number = n;
}

bool IsDefault(const Setting& setting) {
  const ExtraSettings defaults;
  if (setting.flag != nullptr) return Extras.*setting.flag == defaults.*setting.flag;
  if (setting.number != nullptr) return Extras.*setting.number == defaults.*setting.number;
  return Extras.*setting.text == defaults.*setting.text;
}

// The setting a name (upper-cased) names, or nullptr. A name typed in
// UTF-8 (an editor of today writing "Versionen-Ausd\xC3\xBCnnen") names the
// same setting as its CP437 spelling.
const Setting* SettingNamed(const std::string& name) {
  const std::string cp437 = Upper(HostTextToCp437(name));
  for (const Setting& setting : kSettings) {
    if (cp437 == Upper(setting.name)) return &setting;
  }
  return nullptr;
}

}  // namespace

void ResetExtraSettings() {
  Extras = ExtraSettings{};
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
    std::string name, value;
    if (SplitLine(line, name, value)) {
      if (const Setting* setting = SettingNamed(name)) Apply(*setting, value);
    }
    fileLines.push_back(line);
  }
  // Bytes behind a Ctrl-Z are no lines of the file, and a file written
  // again would lose them: such a file is not written over either.
  if (reader.Error() || (fileWhole && reader.HiddenAfterCtrlZ())) fileWhole = false;
  reader.Close();
}

bool SaveExtraSettings() {
  if (!fileWhole) return false;
  std::vector<std::string> lines = fileLines;
  if (lines.empty()) lines.push_back(kHeader);
  std::vector<const Setting*> written;
  for (std::string& line : lines) {
    std::string name, value;
    if (!SplitLine(line, name, value)) continue;
    if (const Setting* setting = SettingNamed(name); setting != nullptr) {
      line = ValueLine(*setting);
      written.push_back(setting);
    }
  }
  for (const Setting& setting : kSettings) {
    const bool hasLine = std::find(written.begin(), written.end(), &setting) != written.end();
    if (!hasLine && !IsDefault(setting)) lines.push_back(ValueLine(setting));
  }
  // A file longer than the reader takes would never be read whole again.
  if (lines.size() > kMaxLines) return false;

  // The new file replaces zweig.ini only once it is complete.
  TextWriter writer;
  if (!writer.Create(kExtraSettingsFileName)) return false;
  for (const std::string& line : lines) writer.WriteLine(line);
  if (!writer.Close()) return false;
  fileLines = std::move(lines);
  return true;
}
