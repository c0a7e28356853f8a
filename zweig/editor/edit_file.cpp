#include "zweig/editor/edit_file.h"

#include <cstdio>
#include <string>

#include "common/host/crt.h"
#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_wrap.h"

namespace {

constexpr std::size_t kTitleNameLength = 68;
constexpr char kIncompleteNotSaved[] =
    "Text war zu gro\xE1 f\x81r den Speicher und wird nicht abgespeichert";
constexpr char kUnreadNotSaved[] =
    "Text konnte nicht vollst\x84ndig gelesen werden und wird nicht abgespeichert";
constexpr uint8_t kEditX = 1, kEditY = 2, kEditWidth = 80, kEditHeight = 23;
constexpr int kTextWidth = 78, kTextHeight = 21;
constexpr uint8_t kEditorTextAttr = 7;
constexpr uint8_t kQuestionWidth = 20, kQuestionHeight = 3;
constexpr char kQuestionTitle[] = "\xCD";
constexpr char kSaveQuestion[] = " Speichern (J/N)?";
constexpr char kChangedQuestion[] =
    "Datei wurde von einem anderen Programm ge\x84ndert! Trotzdem speichern (J/N)?";

// The answer to the save question: the key as ReadKeyCode gives it.
KeyCode AskSave(uint8_t promptAttr) {
  WindowHandle w = OpenWindow(0, 0, kQuestionWidth, kQuestionHeight, promptAttr, kQuestionTitle);
  ClrScr();
  CrtWrite(kSaveQuestion);
  const KeyCode key = ReadKeyCode();
  CloseWindow(w);
  return key;
}

// Saves the edited text under fileName; false (after telling why) when it
// was not saved. Only the beginning of a file that did not fit in memory, or
// could not be read to its end, is held: saving it would cut the file.
bool SaveEditedText(Editor& ed, std::string_view fileName, uint8_t promptAttr) {
  if (ed.textLoad == TextLoad::kOutOfMemory) {
    MessageBox(kIncompleteNotSaved, promptAttr);
    return false;
  }
  if (ed.textLoad == TextLoad::kReadError) {
    MessageBox(kUnreadNotSaved, promptAttr);
    return false;
  }
  return SaveTextFile(fileName, ed.text);
}

}  // namespace

bool LoadEditorFile(Editor& ed, std::string_view fileName) {
  // Kept to tell at the save whether another program changed the file.
  RememberStamp(fileName);
  std::FILE* file = OpenFileRead(fileName);
  if (file == nullptr) return false;
  std::fclose(file);
  ed.textLoad = LoadTextFile(ed, fileName, ed.text.first);
  ed.view.current = nullptr;
  StartUndoHistory(ed, true);
  return true;
}

void ClearEditorBuffer(Editor& ed) {
  if (ed.text.first != nullptr) FreeLines(ed, ed.text.first);
  ed.text.first = nullptr;
  ed.textLoad = TextLoad::kComplete;
  ReleaseWriteBackReserve(ed);
  ed.view.current = nullptr;
  StartUndoHistory(ed, true);
}

void EditFile(Editor& ed, std::string_view fileName, EditPosition& position, uint8_t windowAttr,
              uint8_t promptAttr, int wrapWidth) {
  ed.settings.wrapWidth = wrapWidth > 0 ? wrapWidth : WrapWidthFor(fileName);
  const std::string title = Joined({" ", fileName.substr(0, kTitleNameLength), " "});
  OpenTextRecovery(ed, fileName);
  OfferTextRecovery(ed, promptAttr);
  WindowHandle w = OpenWindow(kEditX, kEditY, kEditWidth, kEditHeight, windowAttr, title);
  // A save that fails keeps the text: the user goes back to editing and
  // may try again or leave with N.
  for (;;) {
    TextAttr = kEditorTextAttr;
    RunEditor(ed, ed.text, position, kTextWidth, kTextHeight, true);
    const KeyCode answer = AskSave(promptAttr);
    if (answer == KeyEsc) continue;
    if (UpperChar(static_cast<char>(answer & 0xFF)) == 'N') break;
    // A file that another program changed since it was loaded or saved here
    // is not written over unasked: N goes back to the text.
    if (ed.textLoad == TextLoad::kComplete && ChangedSinceRemembered(fileName) &&
        !WarningQuestion(kChangedQuestion, promptAttr)) {
      continue;
    }
    if (SaveEditedText(ed, fileName, promptAttr)) {
      MarkTextSaved(ed);
      break;
    }
  }
  // Saved, or left without saving: the recovery copy has done its work.
  RemoveTextRecovery(ed);
  CloseTextRecovery(ed);
  ClearEditorBuffer(ed);
}

Editor& ProgramEditor() {
  static Editor editor;
  return editor;
}
