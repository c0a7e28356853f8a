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
bool SaveEditedText(std::string_view fileName, uint8_t promptAttr) {
  if (EditorTextLoad == TextLoad::kOutOfMemory) {
    MessageBox(kIncompleteNotSaved, promptAttr);
    return false;
  }
  if (EditorTextLoad == TextLoad::kReadError) {
    MessageBox(kUnreadNotSaved, promptAttr);
    return false;
  }
  return SaveTextFile(fileName, EditorText);
}

}  // namespace

TextLoad EditorTextLoad = TextLoad::kComplete;

bool LoadEditorFile(std::string_view fileName) {
  // Kept to tell at the save whether another program changed the file.
  RememberStamp(fileName);
  std::FILE* file = OpenFileRead(fileName);
  if (file == nullptr) return false;
  std::fclose(file);
  EditorTextLoad = LoadTextFile(fileName, EditorText.first);
  Editor.current = nullptr;
  StartUndoHistory(true);
  return true;
}

void ClearEditorBuffer() {
  if (EditorText.first != nullptr) FreeLines(EditorText.first);
  EditorText.first = nullptr;
  EditorTextLoad = TextLoad::kComplete;
  ReleaseWriteBackReserve();
  Editor.current = nullptr;
  StartUndoHistory(true);
}

void EditFile(std::string_view fileName, EditPosition& position, uint8_t windowAttr,
              uint8_t promptAttr, int wrapWidth) {
  EditorState.wrapWidth = wrapWidth > 0 ? wrapWidth : WrapWidthFor(fileName);
  const std::string title = " " + std::string(fileName.substr(0, kTitleNameLength)) + " ";
  OpenTextRecovery(fileName);
  OfferTextRecovery(promptAttr);
  WindowHandle w = OpenWindow(kEditX, kEditY, kEditWidth, kEditHeight, windowAttr, title);
  // A save that fails keeps the text: the user goes back to editing and
  // may try again or leave with N.
  for (;;) {
    TextAttr = kEditorTextAttr;
    RunEditor(EditorText, position, kTextWidth, kTextHeight, true);
    const KeyCode answer = AskSave(promptAttr);
    if (answer == KeyEsc) continue;
    if (UpperChar(static_cast<char>(answer & 0xFF)) == 'N') break;
    // A file that another program changed since it was loaded or saved here
    // is not written over unasked: N goes back to the text.
    if (EditorTextLoad == TextLoad::kComplete && ChangedSinceRemembered(fileName) &&
        !WarningQuestion(kChangedQuestion, promptAttr)) {
      continue;
    }
    if (SaveEditedText(fileName, promptAttr)) {
      MarkTextSaved();
      break;
    }
  }
  // Saved, or left without saving: the recovery copy has done its work.
  RemoveTextRecovery();
  CloseTextRecovery();
  ClearEditorBuffer();
}
