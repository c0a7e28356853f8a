/*
 * Turns keys, pasted text and mouse events into editing until Esc ends it. Each pass of RunEditor
 * refreshes the screen, reads one input and hands it to TypePasted, EditorMouse, TypeCharacter or
 * RunCommand. ed.view.key carries the key through the pass, and commands may change it: its value
 * at the foot of the loop decides whether editing goes on. The second key of a prefix can come
 * from ed.settings.keyPushback, filled by extended keys, or from ed.view.presetSecondKey, filled
 * by the help menu.
 */
#include "zweig/editor/editor_loop.h"

#include <string>
#include <string_view>

#include "common/host/crt.h"
#include "common/host/keys.h"
#include "common/ui/keyboard.h"
#include "common/ui/menu.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_keys.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_wrap.h"

namespace {

constexpr uint8_t Ctrl(char letter) {
  return static_cast<uint8_t>(KeyCtrl(letter));
}

// An extended key of the keyboard as the editor reads it: the code returned
// and the key pushed back after it (0: none).
struct ExtendedKeyMap {
  uint8_t scanCode;
  uint8_t key;
  uint8_t pushback;
};

// End, for example, is returned as Ctrl-Q with Ctrl-D pushed back. RunCommand then starts
// RunQuickPrefix, whose read of the second key takes Ctrl-D from the pushback, and LineEnd runs.
constexpr ExtendedKeyMap kExtendedKeys[] = {
    {scan::F1, kEditorHelpKey, 0},
    {scan::Home, Ctrl('Q'), Ctrl('S')},
    {scan::Up, Ctrl('E'), 0},
    {scan::PgUp, Ctrl('R'), 0},
    {scan::Left, Ctrl('S'), 0},
    {scan::Right, Ctrl('D'), 0},
    {scan::End, Ctrl('Q'), Ctrl('D')},
    {scan::Down, Ctrl('X'), 0},
    {scan::PgDn, Ctrl('C'), 0},
    {scan::Ins, Ctrl('V'), 0},
    {scan::Del, Ctrl('G'), 0},
    {scan::CtrlLeft, Ctrl('A'), 0},
    {scan::CtrlRight, Ctrl('F'), 0},
    {scan::CtrlEnd, Ctrl('Q'), Ctrl('X')},
    {scan::CtrlPgDn, Ctrl('Q'), Ctrl('C')},
    {scan::CtrlHome, Ctrl('Q'), Ctrl('E')},
    {scan::CtrlPgUp, Ctrl('Q'), Ctrl('R')},
    {scan::AltBackspace, Ctrl('Q'), Ctrl('U')},  // undo
};

// ---- help menu

constexpr uint8_t kHelpWindowAttr = 7;
constexpr uint8_t kHelpItemAttr = 7;
constexpr uint8_t kHelpSelectedAttr = 112;
// The hot letter has the attributes of the rest of its item, so colour does not set it apart.
constexpr uint8_t kHelpHotAttr = 7;
constexpr uint8_t kHelpHotSelectedAttr = 112;

// A help item stands for the keys it names: the command key, and in the
// second byte the key that follows a prefix.
constexpr MenuItemDef HelpItem(std::string_view text, uint8_t hotPos, uint8_t key,
                               uint8_t secondKey = 0) {
  // The command key is the low byte, the second key the high byte: Ctrl-Q (17) with Ctrl-R (18)
  // gives 17 + 18 * 256 = 4625. EditorHelpCommandKey takes the two apart again.
  return MenuItemDef{text, hotPos, key | (secondKey << 8), nullptr};
}

// Hot positions count from 1: 22 is the letter after "Ctrl-". Texts are split after \x81 where a c
// follows, since c would count as a further hex digit of the escape.
constexpr MenuItemDef kWordItems[] = {
    HelpItem(" Zeile vor     (Ctrl-X) ", 22, Ctrl('X')),
    HelpItem(" Zeile zur\x81"
             "ck  (Ctrl-E)",
             22, Ctrl('E')),
    HelpItem(" Seite vor     (Ctrl-C)", 22, Ctrl('C')),
    HelpItem(" Seite zur\x81"
             "ck  (Ctrl-R)",
             22, Ctrl('R')),
    HelpItem(" Wort vor      (Ctrl-F)", 22, Ctrl('F')),
    HelpItem(" Wort zur\x81"
             "ck   (Ctrl-A)",
             22, Ctrl('A')),
    HelpItem(" Wort l\x94schen  (Ctrl-T)", 22, Ctrl('T')),
    HelpItem(" Zeile l\x94schen (Ctrl-Y)", 22, Ctrl('Y')),
};
// Undo in this menu is Ctrl-Q L, which runs UndoLine; Alt-Backspace gives Ctrl-Q U and runs
// UndoLastStep.
constexpr MenuItemDef kPageItems[] = {
    HelpItem(" Zum Anfang       (Ctrl-Q-R) ", 27, Ctrl('Q'), Ctrl('R')),
    HelpItem(" Zum Ende         (Ctrl-Q-C)", 27, Ctrl('Q'), Ctrl('C')),
    HelpItem(" Zum Seitenanfang (Ctrl-Q-E)", 27, Ctrl('Q'), Ctrl('E')),
    HelpItem(" Zum Seitenende   (Ctrl-Q-X)", 27, Ctrl('Q'), Ctrl('X')),
    HelpItem(" Undo             (Ctrl-Q-L)", 27, Ctrl('Q'), Ctrl('L')),
    HelpItem(" Suchen           (Ctrl-Q-F)", 27, Ctrl('Q'), Ctrl('F')),
    HelpItem(" Ersetzen         (Ctrl-Q-A)", 27, Ctrl('Q'), Ctrl('A')),
};
constexpr MenuItemDef kBlockItems[] = {
    HelpItem(" Block l\x94schen     (Ctrl-K-Y) ", 28, Ctrl('K'), Ctrl('Y')),
    HelpItem(" Block lesen       (Ctrl-K-R)", 28, Ctrl('K'), Ctrl('R')),
    HelpItem(" Block schreiben   (Ctrl-K-W)", 28, Ctrl('K'), Ctrl('W')),
    HelpItem(" Block kopieren    (Ctrl-K-C)", 28, Ctrl('K'), Ctrl('C')),
    HelpItem(" Block verschieben (Ctrl-K-V)", 28, Ctrl('K'), Ctrl('V')),
};
constexpr MenuDef kWordMenu{8, 5, " Wort & Zeilen-Funktionen ", kWordItems};
constexpr MenuDef kPageMenu{8, 6, " Seiten & Such-Funktionen ", kPageItems};
constexpr MenuDef kBlockMenu{8, 7, " Block-Funktionen ", kBlockItems};
// These entries carry code 0 and a submenu; EditorHelpCommandKey takes 0 as no command.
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
void TypePasted(Editor& ed, uint8_t ch) {
  // Insert mode holds for this one byte, and the user's mode is put back at the end. An early
  // return in between would leave the mode changed.
  const bool overwrite = ed.settings.overwriteMode;
  ed.settings.overwriteMode = false;
  if (ch == Ctrl('M')) {
    NewLine(ed);
  } else {
    const std::string& line = ed.view.lineBuffer;
    const uint16_t column = ed.view.position->column;
    const auto max = static_cast<std::size_t>(kMaxLineLength);
    // Full means that column max holds something other than a blank, or that the cursor is already
    // beyond that column, even if the text is shorter.
    const bool full = (line.size() >= max && line[max - 1] != ' ') || column > max;
    if (full && column <= line.size()) {
      SplitLine(ed);  // the rest of the line moves below; the cursor stays
      TypeCharacter(ed, ch);
    } else if (full && ch == ' ') {
      NewLine(ed);  // the break comes at the blank, and the blank goes
    } else {
      if (full && !BreakBeforeWord(ed)) NewLine(ed);
      TypeCharacter(ed, ch);
    }
    WrapAfterTyping(ed);
  }
  ed.settings.overwriteMode = overwrite;
}

}  // namespace

// The paste flag is dropped and no mouse pointer is passed, so callers such as SecondKey receive
// just a key code.
uint8_t ReadEditorKey(Editor& ed) {
  bool pasted = false;
  return ReadEditorKeyOrPaste(ed, PasteUse::None, pasted);
}

// A result of 0 has several meanings: callers must look at pasted and mouse before they take it as
// a key without a translation.
uint8_t ReadEditorKeyOrPaste(Editor& ed, PasteUse use, bool& pasted, MouseEvent* mouse) {
  pasted = false;
  if (mouse != nullptr) *mouse = MouseEvent{};
  std::string& pushback = ed.settings.keyPushback;
  // Pushed back keys go before new input; otherwise a key already waiting on the keyboard could
  // come between a prefix and its second key.
  if (!pushback.empty()) {
    const auto key = static_cast<uint8_t>(pushback.front());
    pushback.erase(0, 1);
    return key;
  }
  const uint8_t key =
      mouse != nullptr ? ReadKeyOrMouse(use, pasted, *mouse) : ReadKeyOrPaste(use, pasted);
  if (mouse != nullptr && mouse->kind != MouseEvent::None) return 0;
  // A 0 that was not pasted announces an extended key, whose scan code is read next. A pasted 0 is
  // text and must not start that read.
  if (key != 0 || pasted) return key;
  // ReadKey waits for a key, so it is called only when the scan code is already there.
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

void ClearKeyPushback(Editor& ed) {
  ed.settings.keyPushback.clear();
}

void RunEditor(Editor& ed, EditorBuffer& buffer, EditPosition& position, int width, int height,
               bool statusLine) {
  AttachView(ed, buffer, position, width, height, statusLine);
  UndoRunStarts(ed);
  ForgetSoftBreaks(ed);
  do {
    if (statusLine) DrawStatusNumbers(ed);
    if (EditorFreeMemory(ed) < kEditorMemoryReserve) WriteMemoryWarning();
    BringViewToCursor(ed, true);
    // A preset that its command did not use up must not become the second key of a later prefix.
    ed.view.presetSecondKey = 0;
    bool pasted = false;
    MouseEvent mouse;
    ed.view.key = ReadEditorKeyOrPaste(ed, PasteUse::Text, pasted, &mouse);
    ClearLineFullNote(ed);
    if (pasted) {
      TypePasted(ed, ed.view.key);
      // continue goes to the loop's condition, so the key is cleared first: a pasted byte 27 would
      // otherwise end the editing.
      ed.view.key = 0;
      continue;
    }
    if (mouse.kind != MouseEvent::None) {
      ForgetSoftBreaks(ed);
      UndoCommandStarts(ed);
      EditorMouse(ed, mouse);
      UndoCommandEnds(ed, 0);
      ed.view.key = 0;
      continue;
    }
    // The menu's choice takes the place of F1 and runs below like a pressed key. Leaving the menu
    // without a choice gives 2, the code of Ctrl-B, which has no entry in kControlKeys, so nothing
    // runs.
    if (ed.view.key == kEditorHelpKey) ed.view.key = ShowEditorHelp(ed.view.presetSecondKey);
    UndoCommandStarts(ed);
    const bool typing = ed.view.key >= 32 && ed.view.key <= 254;
    const uint8_t typed = typing ? ed.view.key : 0;
    if (typing) {
      TypeCharacter(ed, ed.view.key);
      WrapAfterTyping(ed);
    } else {
      ForgetSoftBreaks(ed);
      // The command may change ed.view.key: Ctrl-K D sets it to Esc, which ends the loop. Esc
      // itself, 27, is outside RunCommand's range of 1-26 and goes straight on to the condition.
      RunCommand(ed, ed.view.key);
    }
    UndoCommandEnds(ed, typed);
  } while (ed.view.key != kEditorEsc);
  // Edits of the current line may still stand only in the line buffer; this brings them into the
  // caller's buffer.
  WriteBack(ed);
  UndoRunEnds(ed);
  ReleaseWriteBackReserve(ed);
}

uint8_t EditorHelpCommandKey(const std::string& command, uint8_t& secondKey) {
  const int keys = MenuCodeCommand(kHelpMenu, command);
  if (keys == 0) return kEditorNoCommand;
  // secondKey is written only for prefix commands, so the caller must set it to 0 beforehand. For
  // 4625 it becomes 18, and the key returned is 17.
  if ((keys >> 8) != 0) secondKey = static_cast<uint8_t>(keys >> 8);
  return static_cast<uint8_t>(keys & 0xFF);
}

uint8_t ShowEditorHelp(uint8_t& secondKey) {
  MenuCommand command;
  {
    // The inner block destroys the menu tree before the choice is decoded; command is declared
    // outside it and so outlives the menu.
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
