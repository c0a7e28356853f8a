#include "zweig/editor/editor_keys.h"

#include <string_view>

#include "common/host/crt.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_blocks.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_counts.h"
#include "zweig/editor/editor_find.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_spelling.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"
#include "zweig/editor/editor_wrap.h"

namespace {

constexpr char kQuickPrompt[] = "^Q";
constexpr char kBlockPrompt[] = "^K";
constexpr char kControlPrompt[] = "^P";
constexpr char kPromptErase[] = "  ";

void WritePromptRow(std::string_view text) {
  GotoXY(1, 1);
  CrtWrite(text);
}

// The second key of a prefix: the one chosen in the help menu, else one from
// the keyboard. The preset serves one command only.
uint8_t SecondKey(Editor& ed) {
  uint8_t key = ed.view.presetSecondKey;
  ed.view.presetSecondKey = 0;
  return key != 0 ? key : ReadEditorKey(ed);
}

// Runs the command of letter in table, unless a block is being marked and
// the command does not work then.
void RunFrom(Editor& ed, std::span<const EditorCommandKey> table, char letter) {
  for (const EditorCommandKey& command : table) {
    if (command.letter != letter) continue;
    if (ed.settings.commandsEnabled || command.whileMarking) command.run(ed);
    return;
  }
}

// ---- commands that are more than one call

void Find(Editor& ed) {
  RunFind(ed, true);
  ed.settings.lastSearchWasReplace = false;
}

void Replace(Editor& ed) {
  RunReplace(ed, true);
  ed.settings.lastSearchWasReplace = true;
}

// Ctrl-K D, M, Q, S and X end the editing, as Esc does.
void EndEditing(Editor& ed) {
  ed.view.key = kEditorEsc;
}

void BlockPrefix(Editor& ed) {
  if (ed.view.statusLine) WritePromptRow(kBlockPrompt);
  RunFrom(ed, BlockCommands(), CommandLetter(SecondKey(ed)));
  if (ed.view.statusLine) WritePromptRow(kPromptErase);
}

// Ctrl-P: the next key's control code is typed as a character.
void ControlCharacterPrefix(Editor& ed) {
  if (ed.view.statusLine) WritePromptRow(kControlPrompt);
  const auto ch = static_cast<uint8_t>(ReadEditorKey(ed) & 31);
  if (ed.view.statusLine) {
    WritePromptRow(kPromptErase);
    PlaceCursor(ed);
  }
  if (!IsNotEnterable(ch)) TypeCharacter(ed, ch);
  ed.view.key = 0;
}

// ---- the tables

constexpr EditorCommandKey kControlKeys[] = {
    {'A', true, WordLeft},
    {'C', true, PageDown},
    {'D', true, CursorRight},
    {'E', true, LineUp},
    {'F', true, WordRight},
    {'G', false, DeleteCharacter},
    {'H', false, DeleteLeft},
    {'I', false, TabRight},
    {'K', false, BlockPrefix},
    {'L', false, RepeatLastSearch},
    {'M', false, NewLine},
    {'N', false, SplitLine},
    {'O', false, ShowEditorCounts},  // words and characters of the text
    {'P', false, ControlCharacterPrefix},
    {'Q', true, RunQuickPrefix},
    {'R', true, PageUp},
    {'S', true, CursorLeft},
    {'T', false, DeleteWord},
    {'V', false, ToggleInsertMode},
    {'W', true, ScrollDown},
    {'X', true, LineDown},
    {'Y', false, DeleteCurrentLine},
    {'Z', true, ScrollUp},
};

constexpr EditorCommandKey kQuickKeys[] = {
    {'A', false, Replace},        {'C', true, TextEnd},      {'D', true, LineEnd},
    {'E', true, WindowTop},       {'F', false, Find},        {'L', false, UndoLine},
    {'N', false, RunSpellCheck},  {'R', true, TextStart},    {'S', true, LineStart},
    {'U', false, UndoLastStep},  // also Alt-Backspace
    {'W', false, RedoLastStep},   {'X', true, WindowBottom}, {'Y', false, DeleteToLineEnd},
    {'Z', false, ToggleWordWrap},
};

constexpr EditorCommandKey kBlockKeys[] = {
    {'C', false, RunCopyBlock},  {'R', false, RunReadFile},    {'V', false, RunMoveBlock},
    {'W', false, RunWriteBlock}, {'Y', false, RunDeleteBlock}, {'D', false, EndEditing},
    {'M', false, EndEditing},    {'Q', false, EndEditing},     {'S', false, EndEditing},
    {'X', false, EndEditing},
};

}  // namespace

std::span<const EditorCommandKey> ControlKeyCommands() {
  return kControlKeys;
}
std::span<const EditorCommandKey> QuickCommands() {
  return kQuickKeys;
}
std::span<const EditorCommandKey> BlockCommands() {
  return kBlockKeys;
}

char CommandLetter(uint8_t key) {
  if (key >= 1 && key <= 26) return static_cast<char>('A' + key - 1);
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key);
  if (key >= 'a' && key <= 'z') return static_cast<char>(key - 32);
  return 0;
}

void RunCommand(Editor& ed, uint8_t key) {
  // Only the control codes 1-26 name commands; 0, 27-31 do nothing.
  if (key < 1 || key > 26) return;
  RunFrom(ed, kControlKeys, CommandLetter(key));
}

void RunQuickPrefix(Editor& ed) {
  if (ed.view.statusLine) WritePromptRow(kQuickPrompt);
  RunFrom(ed, kQuickKeys, CommandLetter(SecondKey(ed)));
  if (ed.view.statusLine) WritePromptRow(kPromptErase);
}
