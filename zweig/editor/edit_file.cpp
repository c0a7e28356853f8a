#include "zweig/editor/edit_file.h"

#include <cstdio>
#include <string>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"

namespace {

constexpr std::size_t kTitleNameLength = 68;
constexpr char kIncompleteNotSaved[] =
    "Text war zu gro\xE1 f\x81r den Speicher und wird nicht abgespeichert";
constexpr uint8_t kEditX = 1, kEditY = 2, kEditWidth = 80, kEditHeight = 23;
constexpr int kTextWidth = 78, kTextHeight = 21;
constexpr uint8_t kEditorTextAttr = 7;
constexpr uint8_t kQuestionWidth = 20, kQuestionHeight = 3;
constexpr char kQuestionTitle[] = "\xCD";
constexpr char kSaveQuestion[] = " Speichern (J/N)?";

// The answer to the save question: the key as ReadKeyCode gives it.
KeyCode AskSave(uint8_t promptAttr) {
  Window* w = nullptr;
  OpenWindow(w, 0, 0, kQuestionWidth, kQuestionHeight, promptAttr, kQuestionTitle);
  ClrScr();
  CrtWrite(kSaveQuestion);
  const KeyCode key = ReadKeyCode();
  CloseWindow(w);
  return key;
}

}  // namespace

bool LoadEditorFile(std::string_view fileName) {
  std::FILE* file = OpenFileRead(fileName);
  if (file == nullptr) return false;
  std::fclose(file);
  LoadTextFile(fileName, EditorText.first);
  return true;
}

void ClearEditorBuffer() {
  if (EditorText.first != nullptr) FreeLines(EditorText.first);
  EditorText.first = nullptr;
  EditorLoadIncomplete = false;
}

void EditFile(std::string_view fileName, EditPosition& position, uint8_t windowAttr,
              uint8_t promptAttr) {
  const std::string title = " " + std::string(fileName.substr(0, kTitleNameLength)) + " ";
  Window* w = nullptr;
  OpenWindow(w, kEditX, kEditY, kEditWidth, kEditHeight, windowAttr, title);
  KeyCode answer = KeyEsc;
  do {
    TextAttr = kEditorTextAttr;
    RunEditor(EditorText, position, kTextWidth, kTextHeight, true);
    answer = AskSave(promptAttr);
  } while (answer == KeyEsc);
  if (UpperChar(static_cast<char>(answer & 0xFF)) != 'N') {
    // Only the beginning of a file too large for memory is held: saving it
    // would cut the file on disk.
    if (EditorLoadIncomplete) {
      MessageBox(kIncompleteNotSaved, promptAttr);
    } else {
      SaveTextFile(fileName, EditorText);
    }
  }
  ClearEditorBuffer();
  CloseWindow(w);
}
