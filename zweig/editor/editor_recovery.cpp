/*
 * Keeps a copy of unsaved text on disk and offers it when the text is opened again.
 * OpenTextRecovery has to name the text first: while ed.recovery.textPath is empty, offering,
 * keeping and removing do nothing. OfferTextRecovery then loads, deletes or keeps a copy it finds,
 * and KeepTextRecovery writes a new one whenever the edit state differs from the one last written.
 * Both share ed.recovery.written and writtenState, which tell whether the copy is ours and what it
 * holds.
 */
#include "zweig/editor/editor_recovery.h"

#include <algorithm>
#include <vector>

#include "common/host/crt.h"
#include "common/host/file_stamp.h"
#include "common/ui/dialogs.h"
#include "common/ui/keyboard.h"
#include "common/ui/window.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr std::size_t kMessageWidth = 80;

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "Sicherungskopie NAME" and tail, the name cut to the message's width.
std::string CopyMessage(std::string_view recoveryPath, std::string_view tail) {
  const std::string_view head = "Sicherungskopie ";
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
  // as the name.
  std::string_view name = recoveryPath.substr(recoveryPath.find_last_of('/') + 1);
  // For the tail of the unreadable message, 37 characters, this leaves 80 - 4 - 16 - 37 = 23 for
  // the name. The subtraction is unsigned, so a tail may have at most 60 characters.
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
  // The cut falls on the end of the finding, not on the subject: the finding and ": " take 58 of
  // the 76 characters, so a subject fits whole up to 18.
  return line.substr(0, kMessageWidth - 4);
}

bool AskRecoveryQuestion(uint8_t attr, std::string_view subject, std::string_view changed) {
  const std::string finding = RecoveryFindingLine(subject);
  // The views point into finding, which must live as long as lines does.
  const std::vector<std::string_view> lines = {finding, changed.empty() ? kRecoveryTake : changed};
  std::size_t width = 0;
  for (std::string_view line : lines) width = std::max(width, line.size());
  // The longest finding has 76 characters, so the window is at most 80 columns wide.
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

void OpenTextRecovery(Editor& ed, std::string_view path) {
  ed.recovery.textPath = path;
  ed.recovery.copy.Attach(path);
  // A copy that is already there does not count as ours until OfferTextRecovery takes it.
  // takeUnasked is left alone, since it is set before the text is opened.
  ed.recovery.written = false;
  ed.recovery.writtenState = 0;
}

void CloseTextRecovery(Editor& ed) {
  ed.recovery.textPath.clear();
  ed.recovery.copy.Detach();
}

void OfferTextRecovery(Editor& ed, uint8_t attr) {
  if (ed.recovery.textPath.empty()) return;
  // The earlier answer counts only for exactly this path, and it is used up by this offer even
  // when it was meant for another text.
  const bool answered = ed.recovery.takeUnasked == ed.recovery.textPath;
  ed.recovery.takeUnasked.clear();
  const RecoveryFound found = ed.recovery.copy.Look();
  if (found == RecoveryFound::kNone) return;
  if (found != RecoveryFound::kCurrent && found != RecoveryFound::kChanged) {
    MessageBox(RecoveryKeptMessage(found, ed.recovery.copy.FoundName()), attr);
    return;
  }
  if (!answered &&
      !AskRecoveryQuestion(attr, TextRecoverySubject(ed.recovery.textPath),
                           found == RecoveryFound::kChanged ? kRecoveryTextChanged : "")) {
    ed.recovery.copy.Remove();
    return;
  }
  // The text from the file makes room for the ed.recovery.copy; it comes back when the
  // ed.recovery.copy cannot be read.
  const TextLoad fileLoad = ed.textLoad;
  ClearEditorBuffer(ed);
  EditorLine* chain = nullptr;
  if (LoadTextFile(ed, ed.recovery.copy.ReadPath(), chain) != TextLoad::kComplete) {
    // A failed load may leave some lines in chain; they are not yet part of the buffer and are
    // freed here.
    FreeLines(ed, chain);
    if (!LoadEditorFile(ed, ed.recovery.textPath)) ClearEditorBuffer(ed);
    // Once the copy is marked as kept, KeepTextRecovery returns at once and does not write over
    // it.
    ed.recovery.copy.Keep();
    MessageBox(RecoveryUnreadableMessage(ed.recovery.copy.Name()), attr);
    return;
  }
  ed.text.first = chain;
  // What the file held in part stays held in part: the ed.recovery.copy is no more.
  ed.textLoad = fileLoad;
  StartUndoHistory(ed, false);
  // The work stands on the file as it was when the ed.recovery.copy's work began: a
  // save asks when the file changed since.
  RememberStampAs(ed.recovery.textPath, ed.recovery.copy.Base());
  // The copy on disk already holds this text, so KeepTextRecovery does not write it again until
  // the state changes. The state is read after StartUndoHistory, as it must belong to the new
  // history.
  ed.recovery.written = true;
  ed.recovery.writtenState = EditStateId(ed);
}

void TakeTextRecoveryWhenOpened(Editor& ed, std::string_view path) {
  ed.recovery.takeUnasked = path;
}

std::string EditorTextBytes(Editor& ed) {
  std::string bytes;
  for (const EditorLine* line = ed.text.first; line != nullptr; line = line->next) {
    // The line end stands between lines, not after the last: "ab" and "c" give "ab", CR LF, "c".
    if (line != ed.text.first) bytes += "\r\n";
    bytes += line == ed.view.current ? WithoutTrailingBlanks(ed.view.lineBuffer)
                                     : LineString(line->text);
  }
  return bytes;
}

void KeepTextRecovery(Editor& ed) {
  if (ed.recovery.textPath.empty() || ed.recovery.copy.Kept()) return;
  const bool pending = TextChangePending(ed);
  if (!pending && !TextChanged(ed)) {
    // Only a copy written or taken in this session is removed here.
    if (ed.recovery.written) RemoveTextRecovery(ed);
    return;
  }
  // A pending change is not covered by the state number, so while there is one the copy is written
  // at each call.
  if (!pending && ed.recovery.written && ed.recovery.writtenState == EditStateId(ed)) return;
  // A failed write leaves both fields as they were, so the next call tries again.
  if (ed.recovery.copy.Write(EditorTextBytes(ed), RememberedStamp(ed.recovery.textPath))) {
    ed.recovery.written = true;
    // 0 makes the next call write again once the pending change has become a numbered state; after
    // that write, calls with the same state are skipped.
    ed.recovery.writtenState = pending ? 0 : EditStateId(ed);
  }
}

void RemoveTextRecovery(Editor& ed) {
  if (ed.recovery.textPath.empty()) return;
  ed.recovery.copy.Remove();
  ed.recovery.written = false;
}

void ResetTextRecovery(Editor& ed) {
  ed.recovery.textPath.clear();
  // CloseTextRecovery keeps this answer for the next text; only the full reset drops it.
  ed.recovery.takeUnasked.clear();
  ed.recovery.copy.Detach();
  ed.recovery.written = false;
  ed.recovery.writtenState = 0;
}
