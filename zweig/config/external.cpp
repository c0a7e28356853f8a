#include "zweig/config/external.h"

#include <charconv>

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/process.h"
#include "common/host/text_file.h"
#include "common/ui/dialogs.h"
#include "common/ui/menu.h"
#include "common/ui/strings.h"
#include "zweig/config/desktop.h"
#include "zweig/config/options.h"

EditorTableRecord EditorTable;
ExternalMenuRecord ExternalMenu;

namespace {

constexpr std::size_t kExtensionMax = 3;
constexpr std::size_t kCommandMax = 80;
constexpr std::size_t kProgramMax = 8;
constexpr std::size_t kItemTextMax = 30;
constexpr std::size_t kLineMax = 255;

// A decimal number with an optional sign; 0 when the word is not one.
long WordNumber(const std::string& word) {
  std::size_t start = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
  if (start == word.size()) return 0;
  long value = 0;
  const char* first = word.data() + start;
  const char* last = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return 0;
  return word[0] == '-' ? -value : value;
}

// Reads up to ten lines of a text file in the project directory, each cut
// to 255 characters (the rest of a longer line is skipped unread); every
// line read completely is handed to take. False when the file cannot be
// opened.
template <typename Take>
bool ReadTableFile(const char* name, Take take) {
  TextReader reader;
  if (!reader.Open(Options.globalPath + name)) return false;
  std::string line;
  for (int i = 0; i < kMaxExternalEntries && reader.ReadLineCut(line, kLineMax); ++i) {
    take(line);
  }
  reader.Close();
  return true;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) {
      words.emplace_back(line.substr(start));
      return words;
    }
    words.emplace_back(line.substr(start, blank - start));
    start = blank + 1;
  }
}

EditorEntry ParseEditorLine(std::string_view line) {
  const auto words = SplitWords(line);
  EditorEntry e;
  e.extension = CutTo(words[0], kExtensionMax);
  UpperCase(e.extension);
  if (words.size() > 1) e.command = CutTo(words[1], kCommandMax);
  return e;
}

ExternalMenuLine ParseExternalMenuLine(std::string_view line) {
  const auto words = SplitWords(line);
  ExternalMenuLine m;
  m.itemText = CutTo(" " + words[0] + " ", kItemTextMax);
  if (words.size() > 1) m.entry.program = CutTo(words[1], kProgramMax);
  const long n = words.size() > 2 ? WordNumber(words[2]) : 0;
  // A position outside the item text falls back to the leading blank, as
  // when the number is missing.
  const long pos = n + 1;
  m.hotPos =
      (pos >= 1 && pos <= static_cast<long>(m.itemText.size())) ? static_cast<uint8_t>(pos) : 1;
  m.entry.hotLetter = UpperChar(m.itemText[m.hotPos - 1]);
  return m;
}

void ClearExternalTables() {
  EditorTable = EditorTableRecord{};
  ExternalMenu = ExternalMenuRecord{};
}

void LoadEditorTable() {
  EditorTable = EditorTableRecord{};
  ReadTableFile(kEditorTableFile, [](const std::string& line) {
    EditorTable.entries[static_cast<std::size_t>(EditorTable.count++)] = ParseEditorLine(line);
  });
}

std::vector<std::string> ExternalProgramArgs(int entry) {
  std::vector<std::string> args;
  if (entry < 1 || entry > kMaxExternalEntries) return args;
  for (const std::string& w : SplitWords(Options.interpreterParams)) {
    if (!w.empty()) args.push_back(Cp437ToHostName(w));
  }
  const ExternalEntry& e = ExternalMenu.entries[static_cast<std::size_t>(entry - 1)];
  args.push_back(Cp437ToHostName(e.program + " " + ShellQuote(Options.projectName)));
  return args;
}

MenuHandle LoadExternalMenu() {
  ExternalMenu = ExternalMenuRecord{};
  std::vector<ExternalMenuLine> lines;
  ReadTableFile(kExternalMenuFile, [&lines](const std::string& line) {
    lines.push_back(ParseExternalMenuLine(line));
  });
  // An empty file gives no menu: the main menu then has no item for it.
  if (lines.empty()) return nullptr;
  MenuHandle menu = CreateMenu(8, 8, " Extern-Men\x81 ");
  for (const ExternalMenuLine& m : lines) {
    ExternalMenu.entries[static_cast<std::size_t>(ExternalMenu.count++)] = m.entry;
    // A menu the heap did not take in full shows the items it holds.
    static_cast<void>(AddMenuItem(menu.get(), m.itemText, m.hotPos));
  }
  FinishMenu(menu.get());
  return menu;
}

bool ExecCommand(const std::string& program, const std::vector<std::string>& args) {
  CloseDesktop();
  const ProgramRun run = RunProgram(program, args);
  if (!run.started) MessageBox(kExecFailedMessage, Colors.message);
  DrawDesktop();
  return run.started;
}

bool RunExternalProgram(int entry) {
  if (entry < 1 || entry > ExternalMenu.count) return false;
  return ExecCommand(Cp437ToHostName(Options.commandInterpreter), ExternalProgramArgs(entry));
}
