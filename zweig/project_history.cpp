#include "zweig/project_history.h"

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/ui/dialogs.h"
#include "common/ui/window.h"
#include "common/versions/history_copy.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"

using namespace versions;

namespace {

constexpr char kSavedName[] = "gespeichert";
constexpr char kAtEndName[] = "Programmende";
constexpr char kCopyingInfo[] = "Versionen werden kopiert...";
constexpr char kCopiedNote[] = "Versionen kopiert";
constexpr char kNoCopyNote[] = "Keine Versionen-Kopie in zweig.ini eingestellt";
// What a message box and a note on the status line hold.
constexpr std::size_t kMostMessageWidth = 76;
constexpr std::size_t kStatusNoteWidth = 44;

// A failure was said and no snapshot worked since.
bool failureSaid = false;

void Say(std::string_view text) {
  MessageBox(text, Colors.message);
}

// Says a failed snapshot once in a box; a snapshot that works makes the
// next failure said so again. Until then every further failure is a note
// on the status line, so that the user knows the saves go unkept.
void Report(const SnapshotResult& r) {
  if (r.Holds()) {
    failureSaid = false;
    return;
  }
  const std::string text = SnapshotFailureText(r);
  if (failureSaid) {
    NoteOnStatusLine(text.substr(0, kStatusNoteWidth));
    return;
  }
  failureSaid = true;
  Say(text);
}

SnapshotResult Take(const ProjectState& state, SnapshotKind kind, std::string_view name,
                    const std::vector<std::string>* texts = nullptr) {
  History history;
  SnapshotResult r;
  r.status = History::Open(OpenProjectPlace(), true, history, &r.detail);
  if (r.status != HistoryStatus::Ok) return r;
  r = history.Take(state, kind, name, texts);
  if (r.status == HistoryStatus::Ok) AfterSnapshot();
  return r;
}

}  // namespace

ProjectPlace OpenProjectPlace() {
  return ProjectPlace{Options.globalPath, Options.projectName};
}

ProjectState OpenProjectState() {
  return StateOfTree(ProjectTree != nullptr ? ProjectTree->root->firstChild : nullptr);
}

SnapshotResult SnapshotBeforeCommand(std::string_view commandName,
                                     const std::vector<std::string>* texts) {
  SnapshotResult r = Take(OpenProjectState(), SnapshotKind::BeforeCommand, commandName, texts);
  if (r.Holds()) failureSaid = false;
  return r;
}

RestoreResult RestoreTextsOf(const std::string& id, const std::vector<std::string>& texts) {
  History history;
  RestoreResult r;
  r.status = History::Open(OpenProjectPlace(), false, history, &r.detail);
  if (r.status != HistoryStatus::Ok) return r;
  // The texts by the names they have on disk, as the snapshot holds them.
  std::vector<std::string> hostNames;
  for (const std::string& t : texts) {
    const std::string host = ResolvePath(Options.globalPath + t);
    hostNames.push_back(
        host.substr(host.rfind('/') == std::string::npos ? 0 : host.rfind('/') + 1));
  }
  r = RestoreTexts(history, OpenProjectState(), id, hostNames);
  if (!r.present.empty()) AfterSnapshot();
  return r;
}

bool MayGoOnAfter(const SnapshotResult& snapshot) {
  if (snapshot.Holds()) return true;
  return AskWarning(kGoOnWithoutSnapshot, static_cast<int>(sizeof kGoOnWithoutSnapshot - 1) + 4);
}

void SnapshotAfterSave() {
  if (!Extras.versions || ProjectTree == nullptr) return;
  Report(Take(OpenProjectState(), SnapshotKind::Saved, kSavedName));
}

void SnapshotAtEnd() {
  if (!Extras.versions) return;
  // What is on disk: a tree not saved is not the project any more.
  ProjectState state;
  if (!StateOnDisk(OpenProjectPlace(), state)) return;
  Report(Take(state, SnapshotKind::AtEnd, kAtEndName));
}

bool TakeNamedSnapshot(std::string_view name) {
  SnapshotResult r = Take(OpenProjectState(), SnapshotKind::Named, name);
  if (r.Holds()) {
    failureSaid = false;
    return true;
  }
  Say(SnapshotFailureText(r));
  return false;
}

std::string SnapshotFailureText(const SnapshotResult& r) {
  if (r.status == HistoryStatus::Damaged) return kHistoryDamagedMessage;
  if (r.status != HistoryStatus::Locked) return kSnapshotFailedMessage;
  return HistoryLockedText(r.detail);
}

std::string HistoryLockedText(std::string_view detail) {
  return (kHistoryLockedMessage + HostTextToCp437(detail)).substr(0, kMostMessageWidth);
}

void AfterSnapshot() {
  if (Extras.versionsThinned) {
    History history;
    if (History::Open(OpenProjectPlace(), false, history) == HistoryStatus::Ok) {
      (void)history.Thin(ThinningRule{});
    }
  }
  if (!Extras.versionsCopy.empty()) CopyHistoryNow();
}

void CopyHistoryNow() {
  if (Extras.versionsCopy.empty()) {
    NoteOnStatusLine(kNoCopyNote);
    return;
  }
  History history;
  if (History::Open(OpenProjectPlace(), false, history) != HistoryStatus::Ok) return;
  Window* back = ActiveWindow != StatusWindow() ? ActiveWindow : nullptr;
  ShowStatus(back, kCopyingInfo);
  // A key stops the copy; the key is taken.
  CopyResult r = PushHistory(history, Cp437ToUtf8(Extras.versionsCopy), [] {
    if (!KeyPressed()) return false;
    ReadKey();
    return true;
  });
  // Shown by the next redraw of the status line, in place of the info.
  NoteOnStatusLine(r.ok ? std::string(kCopiedNote) : r.note.substr(0, kStatusNoteWidth));
  if (back != nullptr) ActivateWindow(back);
}

void ResetProjectHistory() {
  failureSaid = false;
}
