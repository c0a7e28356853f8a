/*
 * Writes, offers and deletes the recovery copy of one open text, whose path and copy status sit in
 * variables shared by the functions below. An empty path turns offering, keeping and removing into
 * no-ops, so a text has to be opened here first, and its copy removed before it is closed. Whether
 * a new copy is due is decided by comparing the undo module's text state with the state last
 * written.
 */
#include "zweig/editor/editor_recovery.h"

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/recovery_files.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr std::size_t kMessageWidth = 80;

std::string textPath;         // the open text; empty when none is open
bool unreadableKept = false;  // an unreadable copy stands there: it is not written over
bool written = false;         // the copy there is ours
uint64_t writtenState = 0;    // the text state it holds; 0 when that is not known

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool AskRecoveryQuestion(uint8_t attr) {
  const std::string_view question = kRecoveryQuestion;
  Window* w = nullptr;
  OpenWindow(w, 0, 0, static_cast<uint8_t>(question.size() + 4), 3, attr, " Warnung ");
  ClrScr();
  GotoXY(2, 1);
  CrtWrite(question);
  char answer = 0;
  while (answer != 'J' && answer != 'N') {
    const KeyCode key = ReadKeyCode();
    answer = static_cast<char>(key & 0xFF);
    if (answer == 'j' || answer == 'n') answer = static_cast<char>(answer - 'a' + 'A');
  }
  CloseWindow(w);
  return answer == 'J';
}

std::string RecoveryUnreadableMessage(std::string_view recoveryPath) {
  const std::string_view head = "Sicherungskopie ";
  const std::string_view tail = " ist nicht lesbar und bleibt erhalten";
  std::string_view name = recoveryPath.substr(recoveryPath.find_last_of('/') + 1);
  // 80 - 4 - 16 - 37 leaves 23 characters for the name; a longer one is cut, so the message never
  // exceeds 76.
  const std::size_t room = kMessageWidth - 4 - head.size() - tail.size();
  if (name.size() > room) name = name.substr(0, room);
  return std::string(head) + std::string(name) + std::string(tail);
}

void OpenTextRecovery(std::string_view path) {
  textPath = path;
  unreadableKept = false;
  written = false;
  writtenState = 0;
}

void CloseTextRecovery() {
  textPath.clear();
}

void OfferTextRecovery(uint8_t attr) {
  if (textPath.empty()) return;
  const std::string recovery = RecoveryFileName(textPath);
  if (!RecoveryIsCurrent(recovery, textPath)) return;
  if (!AskRecoveryQuestion(attr)) {
    DeleteFile(recovery);
    return;
  }
  // The text from the file makes room for the copy; it comes back when the
  // copy cannot be read.
  const TextLoad fileLoad = EditorTextLoad;
  ClearEditorBuffer();
  EditorLine* chain = nullptr;
  if (LoadTextFile(recovery, chain) != TextLoad::kComplete) {
    FreeLines(chain);
    if (!LoadEditorFile(textPath)) ClearEditorBuffer();
    // From here KeepTextRecovery and RemoveTextRecovery return at once, until the next open or
    // reset clears the flag.
    unreadableKept = true;
    MessageBox(RecoveryUnreadableMessage(recovery), attr);
    return;
  }
  EditorText.first = chain;
  // What the file held in part stays held in part: the copy is no more.
  EditorTextLoad = fileLoad;
  // Sets the saved state to 0, which no text state equals, so the text counts as changed until it
  // is marked saved. It also gives the text a new state and so has to run before TextState is read
  // below.
  StartUndoHistory(false);
  written = true;
  writtenState = TextState();
}

std::string EditorTextBytes() {
  std::string bytes;
  for (const EditorLine* line = EditorText.first; line != nullptr; line = line->next) {
    if (line != EditorText.first) bytes += "\r\n";
    // Edits to the cursor's line stay in the line buffer until they are written back, so its entry
    // in the list may be out of date.
    bytes +=
        line == Editor.current ? WithoutTrailingBlanks(Editor.lineBuffer) : LineString(line->text);
  }
  return bytes;
}

void KeepTextRecovery() {
  if (textPath.empty() || unreadableKept) return;
  const bool pending = TextChangePending();
  if (!pending && !TextChanged()) {
    // A copy that was neither written nor taken over since the text was opened is left alone here.
    if (written) RemoveTextRecovery();
    return;
  }
  if (!pending && written && writtenState == TextState()) return;
  if (WriteRecoveryFile(RecoveryFileName(textPath), EditorTextBytes())) {
    written = true;
    // A pending change has no state of its own yet. 0 matches no state, so a later call does not
    // mistake this copy for an up-to-date one.
    writtenState = pending ? 0 : TextState();
  }
}

void RemoveTextRecovery() {
  if (textPath.empty() || unreadableKept) return;
  const std::string recovery = RecoveryFileName(textPath);
  if (FileExists(recovery)) DeleteFile(recovery);
  written = false;
}

void ResetTextRecovery() {
  textPath.clear();
  unreadableKept = false;
  written = false;
  writtenState = 0;
}
