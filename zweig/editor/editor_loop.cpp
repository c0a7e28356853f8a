#include "zweig/editor/editor_loop.h"

#include <string>
#include <string_view>

#include "common/host/crt.h"
#include "common/host/keys.h"
#include "common/ui/menu.h"
#include "zweig/editor/editor_blocks.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_counts.h"
#include "zweig/editor/editor_find.h"
#include "zweig/editor/editor_spelling.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_wrap.h"

namespace {

constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlE = 5;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kCtrlG = 7;
constexpr uint8_t kCtrlH = 8;
constexpr uint8_t kCtrlI = 9;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kCtrlL = 12;
constexpr uint8_t kCtrlM = 13;
constexpr uint8_t kCtrlN = 14;
constexpr uint8_t kCtrlO = 15;  // words and characters of the text
constexpr uint8_t kCtrlP = 16;
constexpr uint8_t kCtrlQ = 17;
constexpr uint8_t kCtrlR = 18;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlT = 20;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kCtrlV = 22;
constexpr uint8_t kCtrlW = 23;
constexpr uint8_t kCtrlX = 24;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kCtrlZ = 26;

constexpr char kQuickPrompt[] = "^Q";
constexpr char kBlockPrompt[] = "^K";
constexpr char kControlPrompt[] = "^P";
constexpr char kPromptErase[] = "  ";

// An extended key of the keyboard as the editor reads it: the code returned
// and the key pushed back after it (0: none).
struct ExtendedKeyMap {
  uint8_t scanCode;
  uint8_t key;
  uint8_t pushback;
};

constexpr ExtendedKeyMap kExtendedKeys[] = {
    {scan::F1, kEditorHelpKey, 0},
    {scan::Home, kCtrlQ, kCtrlS},
    {scan::Up, kCtrlE, 0},
    {scan::PgUp, kCtrlR, 0},
    {scan::Left, kCtrlS, 0},
    {scan::Right, kCtrlD, 0},
    {scan::End, kCtrlQ, kCtrlD},
    {scan::Down, kCtrlX, 0},
    {scan::PgDn, kCtrlC, 0},
    {scan::Ins, kCtrlV, 0},
    {scan::Del, kCtrlG, 0},
    {scan::CtrlLeft, kCtrlA, 0},
    {scan::CtrlRight, kCtrlF, 0},
    {scan::CtrlEnd, kCtrlQ, kCtrlX},
    {scan::CtrlPgDn, kCtrlQ, kCtrlC},
    {scan::CtrlHome, kCtrlQ, kCtrlE},
    {scan::CtrlPgUp, kCtrlQ, kCtrlR},
    {scan::AltBackspace, kCtrlQ, kCtrlU},  // undo
};

// The command letter of a prefix's second key: a control code, a capital or
// a small letter all name the same letter. 0 for any other key.
char CommandLetter(uint8_t key) {
  if (key >= 1 && key <= 26) return static_cast<char>('A' + key - 1);
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key);
  if (key >= 'a' && key <= 'z') return static_cast<char>(key - 32);
  return 0;
}

void WritePromptRow(std::string_view text) {
  GotoXY(1, 1);
  CrtWrite(text);
}

// The second key of a prefix: the one chosen in the help menu, else one from
// the keyboard. The preset serves one command only.
uint8_t SecondKey() {
  uint8_t key = Editor.presetSecondKey;
  Editor.presetSecondKey = 0;
  return key != 0 ? key : ReadEditorKey();
}

void RunQuickCommand(char letter) {
  const bool enabled = EditorState.commandsEnabled;
  switch (letter) {
    case 'A':
      if (!enabled) break;
      RunReplace(true);
      EditorState.lastSearchWasReplace = true;
      break;
    case 'C':
      TextEnd();
      break;
    case 'D':
      LineEnd();
      break;
    case 'E':
      WindowTop();
      break;
    case 'F':
      if (!enabled) break;
      RunFind(true);
      EditorState.lastSearchWasReplace = false;
      break;
    case 'L':
      if (enabled) UndoLine();
      break;
    case 'N':
      if (enabled) RunSpellCheck();
      break;
    case 'R':
      TextStart();
      break;
    case 'S':
      LineStart();
      break;
    case 'U':
      if (enabled) UndoLastStep();
      break;
    case 'W':
      if (enabled) RedoLastStep();
      break;
    case 'X':
      WindowBottom();
      break;
    case 'Z':
      ToggleWordWrap();
      break;
    case 'Y':
      if (enabled) DeleteToLineEnd();
      break;
    default:
      break;
  }
}

void BlockPrefix() {
  if (Editor.statusLine) WritePromptRow(kBlockPrompt);
  switch (CommandLetter(SecondKey())) {
    case 'C':
      RunCopyBlock();
      break;
    case 'R':
      RunReadFile();
      break;
    case 'V':
      RunMoveBlock();
      break;
    case 'W':
      RunWriteBlock();
      break;
    case 'Y':
      RunDeleteBlock();
      break;
    case 'D':
    case 'M':
    case 'Q':
    case 'S':
    case 'X':
      Editor.key = kEditorEsc;
      break;
    default:
      break;
  }
  if (Editor.statusLine) WritePromptRow(kPromptErase);
}

void ControlCharacterPrefix() {
  if (Editor.statusLine) WritePromptRow(kControlPrompt);
  const auto ch = static_cast<uint8_t>(ReadEditorKey() & 31);
  if (Editor.statusLine) {
    WritePromptRow(kPromptErase);
    PlaceCursor();
  }
  if (!IsNotEnterable(ch)) TypeCharacter(ch);
  Editor.key = 0;
}

void RunCommand(uint8_t key) {
  switch (key) {
    case kCtrlA:
      WordLeft();
      break;
    case kCtrlC:
      PageDown();
      break;
    case kCtrlD:
      CursorRight();
      break;
    case kCtrlE:
      LineUp();
      break;
    case kCtrlF:
      WordRight();
      break;
    case kCtrlG:
      DeleteCharacter();
      break;
    case kCtrlH:
      DeleteLeft();
      break;
    case kCtrlI:
      TabRight();
      break;
    case kCtrlK:
      BlockPrefix();
      break;
    case kCtrlL:
      RepeatLastSearch();
      break;
    case kCtrlM:
      NewLine();
      break;
    case kCtrlN:
      SplitLine();
      break;
    case kCtrlO:
      ShowEditorCounts();
      break;
    case kCtrlP:
      ControlCharacterPrefix();
      break;
    case kCtrlQ:
      RunQuickPrefix();
      break;
    case kCtrlR:
      PageUp();
      break;
    case kCtrlS:
      CursorLeft();
      break;
    case kCtrlT:
      DeleteWord();
      break;
    case kCtrlV:
      ToggleInsertMode();
      break;
    case kCtrlW:
      ScrollDown();
      break;
    case kCtrlX:
      LineDown();
      break;
    case kCtrlY:
      DeleteCurrentLine();
      break;
    case kCtrlZ:
      ScrollUp();
      break;
    default:
      break;  // 0, 2, 10, 21, 27-31
  }
}

// ---- help menu

constexpr uint8_t kHelpWindowAttr = 7;
constexpr uint8_t kHelpItemAttr = 7;
constexpr uint8_t kHelpSelectedAttr = 112;
constexpr uint8_t kHelpHotAttr = 7;
constexpr uint8_t kHelpHotSelectedAttr = 112;

// A help item stands for the keys it names: the command key, and in the
// second byte the key that follows a prefix.
constexpr MenuItemDef HelpItem(std::string_view text, uint8_t hotPos, uint8_t key,
                               uint8_t secondKey = 0) {
  return MenuItemDef{text, hotPos, key | (secondKey << 8), nullptr};
}

constexpr MenuItemDef kWordItems[] = {
    HelpItem(" Zeile vor     (Ctrl-X) ", 22, kCtrlX),
    HelpItem(" Zeile zur\x81"
             "ck  (Ctrl-E)",
             22, kCtrlE),
    HelpItem(" Seite vor     (Ctrl-C)", 22, kCtrlC),
    HelpItem(" Seite zur\x81"
             "ck  (Ctrl-R)",
             22, kCtrlR),
    HelpItem(" Wort vor      (Ctrl-F)", 22, kCtrlF),
    HelpItem(" Wort zur\x81"
             "ck   (Ctrl-A)",
             22, kCtrlA),
    HelpItem(" Wort l\x94schen  (Ctrl-T)", 22, kCtrlT),
    HelpItem(" Zeile l\x94schen (Ctrl-Y)", 22, kCtrlY),
};
constexpr MenuItemDef kPageItems[] = {
    HelpItem(" Zum Anfang       (Ctrl-Q-R) ", 27, kCtrlQ, kCtrlR),
    HelpItem(" Zum Ende         (Ctrl-Q-C)", 27, kCtrlQ, kCtrlC),
    HelpItem(" Zum Seitenanfang (Ctrl-Q-E)", 27, kCtrlQ, kCtrlE),
    HelpItem(" Zum Seitenende   (Ctrl-Q-X)", 27, kCtrlQ, kCtrlX),
    HelpItem(" Undo             (Ctrl-Q-L)", 27, kCtrlQ, kCtrlL),
    HelpItem(" Suchen           (Ctrl-Q-F)", 27, kCtrlQ, kCtrlF),
    HelpItem(" Ersetzen         (Ctrl-Q-A)", 27, kCtrlQ, kCtrlA),
};
constexpr MenuItemDef kBlockItems[] = {
    HelpItem(" Block l\x94schen     (Ctrl-K-Y) ", 28, kCtrlK, kCtrlY),
    HelpItem(" Block lesen       (Ctrl-K-R)", 28, kCtrlK, kCtrlR),
    HelpItem(" Block schreiben   (Ctrl-K-W)", 28, kCtrlK, kCtrlW),
    HelpItem(" Block kopieren    (Ctrl-K-C)", 28, kCtrlK, kCtrlC),
    HelpItem(" Block verschieben (Ctrl-K-V)", 28, kCtrlK, kCtrlV),
};
constexpr MenuDef kWordMenu{8, 5, " Wort & Zeilen-Funktionen ", kWordItems};
constexpr MenuDef kPageMenu{8, 6, " Seiten & Such-Funktionen ", kPageItems};
constexpr MenuDef kBlockMenu{8, 7, " Block-Funktionen ", kBlockItems};
constexpr MenuItemDef kHelpItems[] = {
    {" Wort & Zeilen-Funktionen ", 2, 0, &kWordMenu},
    {" Seiten & Such-Funktionen", 2, 0, &kPageMenu},
    {" Block-Funktionen", 2, 0, &kBlockMenu},
};
constexpr MenuDef kHelpMenu{3, 3, " Hilfe ", kHelpItems};

// A byte of pasted text: inserted as typed in insert mode, whatever the
// mode; a line end splits the line as Enter does. A line that is full goes
// on in a new line, so that nothing pasted is lost: broken before the word
// being entered, as a writer breaks a line (a blank at the break goes),
// or, where the line holds no such break, at the cursor.
void TypePasted(uint8_t ch) {
  const bool overwrite = EditorState.overwriteMode;
  EditorState.overwriteMode = false;
  if (ch == kCtrlM) {
    NewLine();
  } else {
    const std::string& line = Editor.lineBuffer;
    const uint16_t column = Editor.position->column;
    const auto max = static_cast<std::size_t>(kMaxLineLength);
    const bool full = (line.size() >= max && line[max - 1] != ' ') || column > max;
    if (full && column <= line.size()) {
      SplitLine();  // the rest of the line moves below; the cursor stays
      TypeCharacter(ch);
    } else if (full && ch == ' ') {
      NewLine();  // the break comes at the blank, and the blank goes
    } else {
      if (full && !BreakBeforeWord()) NewLine();
      TypeCharacter(ch);
    }
    WrapAfterTyping();
  }
  EditorState.overwriteMode = overwrite;
}

}  // namespace

uint8_t ReadEditorKey() {
  bool pasted = false;
  return ReadEditorKeyOrPaste(PasteUse::None, pasted);
}

uint8_t ReadEditorKeyOrPaste(PasteUse use, bool& pasted, MouseEvent* mouse) {
  pasted = false;
  if (mouse != nullptr) *mouse = MouseEvent{};
  std::string& pushback = EditorState.keyPushback;
  if (!pushback.empty()) {
    const auto key = static_cast<uint8_t>(pushback.front());
    pushback.erase(0, 1);
    return key;
  }
  const uint8_t key =
      mouse != nullptr ? ReadKeyOrMouse(use, pasted, *mouse) : ReadKeyOrPaste(use, pasted);
  if (mouse != nullptr && mouse->kind != MouseEvent::None) return 0;
  if (key != 0 || pasted) return key;
  if (!KeyPressed()) return 0;
  const uint8_t scanCode = ReadKey();
  for (const ExtendedKeyMap& map : kExtendedKeys) {
    if (map.scanCode != scanCode) continue;
    if (map.pushback != 0) pushback.assign(1, static_cast<char>(map.pushback));
    return map.key;
  }
  pushback.assign(1, static_cast<char>(scanCode));
  return 0;
}

void ClearKeyPushback() {
  EditorState.keyPushback.clear();
}

void RunQuickPrefix() {
  if (Editor.statusLine) WritePromptRow(kQuickPrompt);
  RunQuickCommand(CommandLetter(SecondKey()));
  if (Editor.statusLine) WritePromptRow(kPromptErase);
}

void RunEditor(EditorBuffer& buffer, EditPosition& position, int width, int height,
               bool statusLine) {
  Editor.buffer = &buffer;
  Editor.position = &position;
  Editor.width = width;
  Editor.height = height;
  Editor.statusLine = statusLine;
  InitView();
  UndoRunStarts();
  ForgetSoftBreaks();
  do {
    if (statusLine) DrawStatusNumbers();
    if (EditorFreeMemory() < kEditorMemoryReserve) WriteMemoryWarning();
    BringViewToCursor(true);
    Editor.presetSecondKey = 0;
    bool pasted = false;
    MouseEvent mouse;
    Editor.key = ReadEditorKeyOrPaste(PasteUse::Text, pasted, &mouse);
    ClearLineFullNote();
    if (pasted) {
      TypePasted(Editor.key);
      Editor.key = 0;
      continue;
    }
    if (mouse.kind != MouseEvent::None) {
      ForgetSoftBreaks();
      UndoCommandStarts();
      EditorMouse(mouse);
      UndoCommandEnds(0);
      Editor.key = 0;
      continue;
    }
    if (Editor.key == kEditorHelpKey) Editor.key = ShowEditorHelp(Editor.presetSecondKey);
    UndoCommandStarts();
    const bool typing = Editor.key >= 32 && Editor.key <= 254;
    const uint8_t typed = typing ? Editor.key : 0;
    if (typing) {
      TypeCharacter(Editor.key);
      WrapAfterTyping();
    } else {
      ForgetSoftBreaks();
      RunCommand(Editor.key);
    }
    UndoCommandEnds(typed);
  } while (Editor.key != kEditorEsc);
  WriteBack();
  UndoRunEnds();
  ReleaseWriteBackReserve();
}

uint8_t EditorHelpCommandKey(const std::string& command, uint8_t& secondKey) {
  const int keys = MenuCodeCommand(kHelpMenu, command);
  if (keys == 0) return kEditorNoCommand;
  if ((keys >> 8) != 0) secondKey = static_cast<uint8_t>(keys >> 8);
  return static_cast<uint8_t>(keys & 0xFF);
}

uint8_t ShowEditorHelp(uint8_t& secondKey) {
  MenuCommand command;
  {
    const MenuTree help = BuildMenuTree(kHelpMenu);
    SetMenuColors(help.top.get(), kHelpWindowAttr, kHelpItemAttr, kHelpSelectedAttr, kHelpHotAttr,
                  kHelpHotSelectedAttr);
    for (const auto& sub : help.subMenus) {
      SetMenuColors(sub.second.get(), kHelpWindowAttr, kHelpItemAttr, kHelpSelectedAttr,
                    kHelpHotAttr, kHelpHotSelectedAttr);
    }
    RunMenu(help.top.get(), command);
  }
  return EditorHelpCommandKey(command, secondKey);
}
