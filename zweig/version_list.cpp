/*
 * Lets the user browse the project's snapshots, compare one with the present and put back a single
 * text or the whole project. ShowVersionList and ShowDifferences work alike: each pass of their
 * loop asks the history again, turns the answer into text lines, lets PickLine run the list and
 * acts on the key it ended on. The index PickLine hands back is a position in the vector built in
 * that same pass. The History object is opened once and passed down by reference, while the open
 * project itself is reached through shared globals such as Options and ProjectTree.
 */
#include "zweig/version_list.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/project/project_files.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "common/versions/history_files.h"
#include "common/versions/restore.h"
#include "common/versions/text_changes.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"
#include "zweig/project_history.h"
#include "zweig/project_recovery.h"
#include "zweig/tree_view.h"
#include "zweig/version_changes.h"

using namespace versions;

namespace {

// Counted inside the window: the list takes rows 1 to 20, and the legend follows directly on row
// 21.
constexpr uint16_t kAreaX = 2, kAreaY = 1, kAreaWidth = 76, kAreaHeight = 20;
constexpr int kLegendRow = 21;
constexpr char kListLegend[] =
    "Enter: Unterschiede   P: Projekt zur\x81"
    "cksetzen   K: Kopie   Esc: zur\x81"
    "ck";
constexpr char kDifferencesLegend[] =
    "Enter: \x8Enderungen zeigen   T: Text zur\x81"
    "cksetzen   Esc: zur\x81"
    "ck";
constexpr char kNoDifferences[] = "Keine Unterschiede: der Stand ist wie jetzt.";
constexpr std::size_t kNameWidth = 60;

// One line of either list: the text shown and the snapshot or file it is.
struct Entry {
  // Position in the vector given to PickLine. It travels with the text, so the picked line is
  // known without counting through the list.
  std::size_t index = 0;
  ShortString<kAreaWidth> text;
};

void Say(std::string_view text) {
  MessageBox(text, Colors.message);
}

// A restore that failed; one that the history's lock stopped (before
// anything was written: the present could not be kept) says what blocks.
void SayRestoreFailed(const RestoreResult& r) {
  if (r.status == HistoryStatus::Locked) {
    Say(HistoryLockedText(r.detail));
    return;
  }
  Say(r.status == HistoryStatus::Damaged ? kRestoreDamagedMessage : kRestoreFailedMessage);
}

bool Ask(std::string_view question) {
  return WarningQuestion(question, Colors.message);
}

Entry CurrentEntry(const StringList* list) {
  Entry e;
  ListCopyCurrent(list, e);
  return e;
}

void DrawEntry(const StringList* list, uint16_t width, uint8_t attr) {
  const Entry e = CurrentEntry(list);
  // WindMin holds the window's corner counted from 0, the column in the low byte and the row in
  // the high byte. WhereX and WhereY count from 1 inside the window, so the sums are screen
  // positions counted from 1, as WriteAt takes them.
  const int col = (WindMin & 0xFF) + WhereX();
  const int row = (WindMin >> 8) + WhereY();
  WriteAt(col, row, attr, PadRight(e.text.View(), width));
}

// Runs a list of lines with its legend; false when the list is empty.
// key gets the key it ended on, index the highlighted line's number.
bool PickLine(const std::vector<std::string>& lines, std::size_t& index, std::string_view legend,
              KeyCode& key) {
  StringListHandle list = ListInit();
  // This also returns false, so callers treat a list that could not be made like an empty one and
  // leave their loop.
  if (list == nullptr) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Entry e;
    e.index = i;
    e.text = CutTo(lines[i], kAreaWidth);
    // When an entry cannot be added, the list ends early and the lines before it can still be
    // picked.
    if (!ListAppendValue(list.get(), e)) break;
  }
  ListSetArea(list.get(), kAreaX, kAreaY, kAreaWidth, kAreaHeight);
  // The line highlighted before.
  if (ListFirst(list.get())) {
    // Walks to the line with the old index, or to the last one when the list has become shorter:
    // index 4 in a list of three lines ends on the line with index 2.
    while (CurrentEntry(list.get()).index < index && ListNext(list.get())) {
    }
    ListLocate(list.get());
  }
  WriteAt((WindMin & 0xFF) + kAreaX, (WindMin >> 8) + kLegendRow, Colors.editorText,
          PadRight(legend, kAreaWidth));
  // The drawing procedures capture the bare pointer; the handle keeps ownership and outlives the
  // picker's run.
  StringList* raw = list.get();
  if (!RunListPicker(
          raw, [raw](uint16_t w) { DrawEntry(raw, w, Colors.treeText); },
          [raw](uint16_t w) { DrawEntry(raw, w, Colors.treeSelected); }, key)) {
    return false;
  }
  index = CurrentEntry(raw).index;
  return true;
}

// The lines of the differences list: the tree first (its two files as
// one), then the texts.
struct Differing {
  std::string label;
  std::vector<FileDifference> files;  // one text, or the tree's two files
  bool tree = false;
};

// The tree's line is put in front when its first file turns up, wherever that is in diffs. A text,
// then .TRE, then .TIN become two lines: the tree with both files, then the text. RestoreOneText
// and ShowChangesOf rely on a line that is not the tree having exactly one file.
std::vector<Differing> Group(const std::vector<FileDifference>& diffs) {
  std::vector<Differing> out;
  for (const FileDifference& d : diffs) {
    if (d.treeFile) {
      if (out.empty() || !out.front().tree) {
        out.insert(out.begin(), Differing{"Baum (" + Cp437UpperCase(Options.projectName) +
                                              ".TRE, .TIN): Begriffe ge\x84ndert",
                                          {},
                                          true});
      }
      out.front().files.push_back(d);
      continue;
    }
    std::string label = PadRight(d.name, 14);
    // A file missing on one side is named as such; "geändert" is left for files that both sides
    // have.
    if (!d.inPresent) {
      label += "fehlt jetzt";
    } else if (!d.inSnapshot) {
      label += "neu seit diesem Stand";
    } else {
      label += "ge\x84ndert";
    }
    out.push_back(Differing{label, {d}, false});
  }
  return out;
}

std::string PresentBytes(const std::string& hostName) {
  std::string bytes;
  // Clearing drops whatever a failed read may have left, so the comparison sees an empty text and
  // not half of one.
  if (!ReadHostFile(HostFolder(OpenProjectPlace()) + hostName, bytes, 64u << 20)) bytes.clear();
  return bytes;
}

// Builds the old and the new text and hands them to ShowTextChanges. A side that does not have the
// file stays empty, so a text that is new since the snapshot shows all its lines as put in, and
// one missing now shows them as taken out.
void ShowChangesOf(const History& history, const SnapshotInfo& snapshot, const Differing& d) {
  std::string before, after;
  if (d.tree) {
    std::string tre, tin;
    (void)history.ReadFile(snapshot.id, TreeFileName(history.Place()), tre);
    (void)history.ReadFile(snapshot.id, LevelFileName(history.Place()), tin);
    // The present tree is taken from the open project's state, not read from its files here.
    const ProjectState now = OpenProjectState();
    before = TreeAsText(tre, tin);
    after = TreeAsText(now.tre, now.tin);
  } else {
    const FileDifference& f = d.files.front();
    if (f.inSnapshot && history.ReadFile(snapshot.id, f.hostName, before) != HistoryStatus::Ok) {
      Say(kHistoryDamagedMessage);
      return;
    }
    if (f.inPresent) after = PresentBytes(f.hostName);
  }
  const std::string title = " " + (d.tree ? std::string("Baum") : d.files.front().name) +
                            ": Stand vom " + SnapshotTime(snapshot) + " gegen jetzt ";
  ShowTextChanges(title, TextChanges(before, after));
}

void RestoreOneText(History& history, const SnapshotInfo& snapshot, const Differing& d) {
  if (d.tree) {
    Say(kTreeOnlyWithProject);
    return;
  }
  const FileDifference& f = d.files.front();
  if (!f.inSnapshot) {
    Say(kTextNotInSnapshot);
    return;
  }
  if (!Ask("Text " + f.name +
           " auf diesen Stand zur\x81"
           "cksetzen (J/N)?"))
    return;
  RestoreResult r = RestoreTexts(history, OpenProjectState(), snapshot.id, {f.hostName});
  // This has to come before the test for success: the present may have been kept as a new snapshot
  // even though the restore after it failed.
  if (!r.present.empty()) AfterSnapshot();
  if (!r.Done()) {
    SayRestoreFailed(r);
    return;
  }
  NoteOnStatusLine(f.name +
                   " zur\x81"
                   "ckgesetzt");
}

void ShowDifferences(History& history, const SnapshotInfo& snapshot) {
  WindowHandle w = OpenWindow(1, 2, 80, 23, Colors.editorText,
                              " Unterschiede: Stand vom " + SnapshotTime(snapshot) + " ");
  if (w == nullptr) return;
  std::size_t index = 0;
  // The differences are worked out afresh in each pass, because T may have changed the present.
  // Once the last differing text is put back, the next pass finds no groups, says so and closes
  // after a key.
  for (;;) {
    ClrScr();
    std::vector<FileDifference> diffs;
    if (history.Differences(snapshot.id, OpenProjectState(), diffs) != HistoryStatus::Ok) {
      Say(kHistoryDamagedMessage);
      return;
    }
    const std::vector<Differing> groups = Group(diffs);
    if (groups.empty()) {
      WriteAt((WindMin & 0xFF) + kAreaX, (WindMin >> 8) + kAreaY, Colors.treeText,
              PadRight(kNoDifferences, kAreaWidth));
      WaitKey();
      return;
    }
    std::vector<std::string> lines;
    for (const Differing& g : groups) lines.push_back(g.label);
    KeyCode key = KeyEsc;
    if (!PickLine(lines, index, kDifferencesLegend, key) || key == KeyEsc) return;
    if (index >= groups.size()) continue;
    if (key == KeyEnter) ShowChangesOf(history, snapshot, groups[index]);
    if (key == 't' || key == 'T') RestoreOneText(history, snapshot, groups[index]);
    ShowStatus(w.get(), "");
  }
}

// Puts the whole project back and loads it afresh into the tree view.
void RestoreWholeProject(History& history, const SnapshotInfo& snapshot) {
  // Both questions come before anything is written, so a "no" to either leaves the files and the
  // loaded tree as they are.
  if (!Ask(kRestoreProjectQuestion)) return;
  // The tree is saved over the project's files as a save would be: files
  // another program changed since (whose tree no snapshot holds) are not
  // written over unasked.
  if (ProjectFilesNotAsKnown(Options.globalPath + Options.projectName) &&
      !Ask(kProjectChangedQuestion)) {
    return;
  }
  RestoreResult r = RestoreProject(history, OpenProjectState(), snapshot.id);
  if (!r.present.empty()) AfterSnapshot();
  if (!r.Done()) {
    SayRestoreFailed(r);
    // With no file written, the loaded tree still belongs to the files on disk and stays. After a
    // partial restore it may not, so the reload below goes ahead.
    if (r.written == 0) return;
  }
  if (ProjectTree == nullptr) return;
  // The order matters: the old nodes go first, then the project is loaded into the same tree. The
  // display lines hold pointers to the old nodes until RefreshTreeLines rebuilds them, so nothing
  // may use those lines in between.
  TreeClear(ProjectTree);
  if (LoadProject(Options.globalPath, Options.projectName)) NoteProjectSaved();
  RefreshTreeLines(ProjectTree->root);
  NoteOnStatusLine(
      "Zur\x81"
      "ckgesetzt auf " +
      SnapshotTime(snapshot));
}

}  // namespace

// The columns are the time (16 characters), two blanks, the differences (16), a blank and the
// name, which leaves 41 characters for the name. One text and a changed tree give "1 Text + Baum".
// A negative text count marks a snapshot whose differences could not be worked out.
std::string VersionLineText(const SnapshotInfo& snapshot, const History::DifferenceCount& count) {
  std::string differs;
  if (count.texts < 0) {
    differs = "unlesbar";
  } else if (count.texts == 0 && !count.tree) {
    differs = "wie jetzt";
  } else {
    if (count.texts > 0) {
      differs = std::to_string(count.texts) + (count.texts == 1 ? " Text" : " Texte");
    }
    if (count.tree) differs += differs.empty() ? "Baum" : " + Baum";
  }
  const std::string name = snapshot.named ? snapshot.name : "(" + snapshot.name + ")";
  return CutTo(SnapshotTime(snapshot) + "  " + PadRight(differs, 16) + " " + name, kAreaWidth);
}

void ShowVersionList() {
  History history;
  const HistoryStatus opened = History::Open(OpenProjectPlace(), false, history);
  if (opened == HistoryStatus::NoHistory) {
    Say(kNoHistoryMessage);
    return;
  }
  if (opened != HistoryStatus::Ok) {
    Say(kHistoryDamagedMessage);
    return;
  }
  WindowHandle w = OpenWindow(1, 2, 80, 23, Colors.editorText, kVersionListTitle);
  if (w == nullptr) return;
  // The tree view's key hint is not for this window.
  ShowStatus(w.get(), "");
  std::size_t index = 0;
  // The list is read again after each action, so without this flag a damaged history would bring
  // up the same message every time.
  bool damageSaid = false;
  for (;;) {
    ClrScr();
    std::vector<SnapshotInfo> snapshots;
    if (history.List(snapshots) != HistoryStatus::Ok && !damageSaid) {
      damageSaid = true;
      Say(kHistoryDamagedMessage);
    }
    // Counted against the present in each pass, so the lines are right again after a restore in
    // either window.
    std::vector<History::DifferenceCount> counts;
    (void)history.CountDifferences(snapshots, OpenProjectState(), counts);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      lines.push_back(VersionLineText(snapshots[i], counts[i]));
    }
    KeyCode key = KeyEsc;
    if (!PickLine(lines, index, kListLegend, key) || key == KeyEsc) return;
    if (index >= snapshots.size()) continue;
    const SnapshotInfo snapshot = snapshots[index];
    if (key == KeyEnter) ShowDifferences(history, snapshot);
    if (key == 'p' || key == 'P') {
      RestoreWholeProject(history, snapshot);
      index = 0;  // the snapshot of the present before it is the newest now
    }
    if (key == 'k' || key == 'K') CopyHistoryNow();
    ShowStatus(w.get(), "");
  }
}

void AskNamedSnapshot() {
  std::string name;
  KeyCode key = KeyEsc;
  PromptLine(kNamePrompt, name, 0, 0, 40, kNameWidth, Colors.dialog, Colors.inputField, key);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (key == KeyEsc || name.empty()) return;
  if (TakeNamedSnapshot(name)) NoteOnStatusLine("Stand \"" + name + "\" gesichert");
}
