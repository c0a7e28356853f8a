// External programs: the editors per file extension (user.eds), the
// " Extern-Menü " (user.mnu) and the running of another program with the
// terminal handed over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui/menu.h"

inline constexpr char kEditorTableFile[] = "user.eds";
inline constexpr char kExternalMenuFile[] = "user.mnu";
// Only the first ten lines of either file count.
constexpr int kMaxExternalEntries = 10;

inline constexpr char kExecFailedMessage[] =
    "Die Ausf\x81hrung eines externen Programmes hat nicht geklappt";

// One user.eds line: EXTENSION COMMAND.
struct EditorEntry {
  std::string extension;  // at most 3 characters, upper case, no point
  std::string command;    // at most 80 characters: program started directly
};
struct EditorTableRecord {
  std::array<EditorEntry, kMaxExternalEntries> entries;
  int count = 0;
};
extern EditorTableRecord EditorTable;

// One user.mnu line: TEXT PROGRAM N.
struct ExternalEntry {
  std::string program;   // at most 8 characters, given to the command interpreter
  char hotLetter = ' ';  // upper-cased hot letter of the entry's menu item
};
struct ExternalMenuRecord {
  std::array<ExternalEntry, kMaxExternalEntries> entries;
  int count = 0;
};
extern ExternalMenuRecord ExternalMenu;

// The words of a line: text up to the next blank, separated by exactly one
// blank (two blanks in a row give an empty word).
std::vector<std::string> SplitWords(std::string_view line);
// One user.eds line as an entry.
EditorEntry ParseEditorLine(std::string_view line);
// One user.mnu line: the entry and its menu item (" TEXT " cut to 30
// characters, hot position N + 1).
struct ExternalMenuLine {
  ExternalEntry entry;
  std::string itemText;
  uint8_t hotPos = 1;
};
ExternalMenuLine ParseExternalMenuLine(std::string_view line);

// Reads Options.globalPath + "user.eds" into EditorTable; a missing file
// leaves the table empty. A read error keeps the entries read before it.
void LoadEditorTable();
// Reads Options.globalPath + "user.mnu" into ExternalMenu and builds the
// " Extern-Menü " at (8, 8) when the file gave at least one entry (an empty
// handle otherwise).
[[nodiscard]] MenuHandle LoadExternalMenu();
// Empties EditorTable and ExternalMenu. For tests and start-up.
void ClearExternalTables();

// The argument vector for the command interpreter that runs entry i (1-10):
// the words of interpreterParams, then one argument holding the entry's
// program, a blank and the shell-quoted project name; in the host's UTF-8.
std::vector<std::string> ExternalProgramArgs(int entry);
// Runs entry i (1-10) of the external menu through the command interpreter
// for the current project. False when the program could not be started.
bool RunExternalProgram(int entry);
// Closes the desktop, runs program with args (no shell; both in the host's
// bytes, see RunProgram), shows the failure
// message when it could not be started, and draws the desktop again. True
// when the program was started (its exit code does not count).
bool ExecCommand(const std::string& program, const std::vector<std::string>& args);
