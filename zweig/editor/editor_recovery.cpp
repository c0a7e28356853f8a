#include "zweig/editor/editor_recovery.h"

#include <algorithm>
#include <vector>

#include "common/host/crt.h"
#include "common/host/file_stamp.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr std::size_t kMessageWidth = 80;

std::string textPath;       // the open text; empty when none is open
std::string takeUnasked;    // a text whose copy is taken when it is opened
RecoveryCopy copy;          // its copy
bool written = false;       // the copy there is ours
uint64_t writtenState = 0;  // the text state it holds; 0 when that is not known

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "Sicherungskopie NAME" and tail, the name cut to the message's width.
std::string CopyMessage(std::string_view recoveryPath, std::string_view tail) {
  const std::string_view head = "Sicherungskopie ";
  std::string_view name = recoveryPath.substr(recoveryPath.find_last_of('/') + 1);
  const std::size_t room = kMessageWidth - 4 - head.size() - tail.size();
  if (name.size() > room) name = name.substr(0, room);
  return std::string(head) + std::string(name) + std::string(tail);
}

}  // namespace

std::string TextRecoverySubject(std::string_view path) {
  return "Text " + std::string(path.substr(path.find_last_of('/') + 1));
}

std::string ProjectRecoverySubject(std::string_view projectName) {
  return "Projekt " + std::string(projectName);
}

std::string RecoveryFindingLine(std::string_view subject) {
  const std::string line = std::string(subject) + ": " + kRecoveryFinding;
  return line.substr(0, kMessageWidth - 4);
}

bool AskRecoveryQuestion(uint8_t attr, std::string_view subject, std::string_view changed) {
  const std::string finding = RecoveryFindingLine(subject);
  const std::vector<std::string_view> lines = {finding, changed.empty() ? kRecoveryTake : changed};
  std::size_t width = 0;
  for (std::string_view line : lines) width = std::max(width, line.size());
  WindowHandle w = OpenWindow(0, 0, static_cast<uint8_t>(width + 4),
                              static_cast<uint8_t>(lines.size() + 2), attr, " Warnung ");
  ClrScr();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    GotoXY(2, static_cast<int>(i) + 1);
    CrtWrite(lines[i]);
  }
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
  return CopyMessage(recoveryPath, " ist nicht lesbar und bleibt erhalten");
}

std::string RecoveryKeptMessage(RecoveryFound found, std::string_view recoveryPath) {
  switch (found) {
    case RecoveryFound::kInUse:
      return CopyMessage(recoveryPath, " wird von einem anderen Programm benutzt");
    case RecoveryFound::kForeign:
      return CopyMessage(recoveryPath, " ist keine eigene Datei und bleibt unber\x81hrt");
    default:
      return RecoveryUnreadableMessage(recoveryPath);
  }
}

void OpenTextRecovery(std::string_view path) {
  textPath = path;
  copy.Attach(path);
  written = false;
  writtenState = 0;
}

void CloseTextRecovery() {
  textPath.clear();
  copy.Detach();
}

void OfferTextRecovery(uint8_t attr) {
  if (textPath.empty()) return;
  const bool answered = takeUnasked == textPath;
  takeUnasked.clear();
  const RecoveryFound found = copy.Look();
  if (found == RecoveryFound::kNone) return;
  if (found != RecoveryFound::kCurrent && found != RecoveryFound::kChanged) {
    MessageBox(RecoveryKeptMessage(found, copy.FoundName()), attr);
    return;
  }
  if (!answered &&
      !AskRecoveryQuestion(attr, TextRecoverySubject(textPath),
                           found == RecoveryFound::kChanged ? kRecoveryTextChanged : "")) {
    copy.Remove();
    return;
  }
  // The text from the file makes room for the copy; it comes back when the
  // copy cannot be read.
  const TextLoad fileLoad = EditorTextLoad;
  ClearEditorBuffer();
  EditorLine* chain = nullptr;
  if (LoadTextFile(copy.ReadPath(), chain) != TextLoad::kComplete) {
    FreeLines(chain);
    if (!LoadEditorFile(textPath)) ClearEditorBuffer();
    copy.Keep();
    MessageBox(RecoveryUnreadableMessage(copy.Name()), attr);
    return;
  }
  EditorText.first = chain;
  // What the file held in part stays held in part: the copy is no more.
  EditorTextLoad = fileLoad;
  StartUndoHistory(false);
  // The work stands on the file as it was when the copy's work began: a
  // save asks when the file changed since.
  RememberStampAs(textPath, copy.Base());
  written = true;
  writtenState = EditStateId();
}

void TakeTextRecoveryWhenOpened(std::string_view path) {
  takeUnasked = path;
}

std::string EditorTextBytes() {
  std::string bytes;
  for (const EditorLine* line = EditorText.first; line != nullptr; line = line->next) {
    if (line != EditorText.first) bytes += "\r\n";
    bytes +=
        line == Editor.current ? WithoutTrailingBlanks(Editor.lineBuffer) : LineString(line->text);
  }
  return bytes;
}

void KeepTextRecovery() {
  if (textPath.empty() || copy.Kept()) return;
  const bool pending = TextChangePending();
  if (!pending && !TextChanged()) {
    if (written) RemoveTextRecovery();
    return;
  }
  if (!pending && written && writtenState == EditStateId()) return;
  if (copy.Write(EditorTextBytes(), RememberedStamp(textPath))) {
    written = true;
    writtenState = pending ? 0 : EditStateId();
  }
}

void RemoveTextRecovery() {
  if (textPath.empty()) return;
  copy.Remove();
  written = false;
}

void ResetTextRecovery() {
  textPath.clear();
  takeUnasked.clear();
  copy.Detach();
  written = false;
  writtenState = 0;
}
