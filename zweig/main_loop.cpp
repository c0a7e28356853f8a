#include "zweig/main_loop.h"

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/config/settings.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"
#include "zweig/output/global_format.h"
#include "zweig/output/global_search.h"
#include "zweig/output/print_file.h"
#include "zweig/project_history.h"
#include "zweig/project_recovery.h"
#include "zweig/topic_files.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

bool ProjectLoaded = false;
bool ProjectSaved = true;

namespace {

constexpr char kLoadingInfo[] = "Projekt wird geladen...";
constexpr char kSavingInfo[] = "Projekt wird gespeichert...";
constexpr char kUnsavedLoad[] = "Sie haben noch nicht abgespeichert! Wirklich Laden (J/N)?";
constexpr char kUnsavedNew[] = "Sie haben noch nicht abgespeichert! Wirklich Anlegen (J/N)?";
constexpr char kUnsavedQuit[] = "Sie haben noch nicht abgespeichert! Wirklich Aufh\x94ren (J/N)?";
constexpr char kSureQuestion[] = "Sind Sie sicher (J/N)?";
constexpr char kTreeListingFailed[] = "Baum-Datei konnte nicht erzeugt werden";

void Message(std::string_view text) {
  MessageBox(text, Colors.message);
}

// Commands that need an open project say so when there is none.
bool RequireProject() {
  if (ProjectLoaded) return true;
  Message(kNotLoadedMessage);
  return false;
}

// The warning window leaves a blank on each side of the question.
bool Ask(std::string_view question) {
  return AskWarning(question, static_cast<int>(question.size()) + 4);
}

bool UnsavedWorkMayGo(std::string_view question) {
  return ProjectSaved || Ask(question);
}

void SaveCommand() {
  if (!RequireProject()) return;
  // Files that another program changed since this one loaded or saved them,
  // or that it never saw (the path was changed, or another program made
  // them after the project was begun), are not written over unasked; N
  // keeps the project unsaved.
  if (ProjectFilesNotAsKnown(Options.globalPath + Options.projectName) &&
      !Ask(kProjectChangedQuestion)) {
    return;
  }
  ShowStatus(nullptr, kSavingInfo);
  bool failed = false;
  SaveProject(Options.globalPath, Options.projectName, failed);
  if (failed) {
    Message(kSaveFailedMessage);
  } else {
    ProjectSaved = true;
    NoteProjectSaved();
    SnapshotAfterSave();
  }
}

void EditProjectCommand() {
  if (!RequireProject()) return;
  ProjectEditor();
  ProjectSaved = false;
}

void TreeListingCommand() {
  if (!RequireProject()) return;
  if (!WriteTreeListing()) Message(kTreeListingFailed);
}

void PrintFileCommand() {
  if (!RequireProject()) return;
  if (!CreatePrintFile()) Message(kPrintFileFailedMessage);
}

// Formatting every file of the project is confirmed first.
void GlobalFormatCommand() {
  if (!RequireProject()) return;
  if (!Ask(kSureQuestion)) return;
  // Formatting can be undone from the snapshot of the texts before it.
  if (Extras.versions && !MayGoOnAfter(SnapshotBeforeCommand(kBeforeGlobalFormat))) return;
  bool stopped = false;
  GlobalFormat(stopped);
  if (stopped) Message(kGlobalFormatStoppedMessage);
}

void GlobalSearchCommand() {
  if (!RequireProject()) return;
  if (!GlobalSearch()) Message(kGlobalSearchStoppedMessage);
}

void RunExternalEntries(char letter) {
  for (int i = 0; i < ExternalMenu.count; ++i) {
    if (ExternalMenu.entries[i].hotLetter == letter) RunExternalProgram(i + 1);
  }
}

}  // namespace

bool AskWarning(std::string_view question, int width) {
  WindowHandle w = OpenWindow(0, 0, static_cast<uint8_t>(width), 3, Colors.message, " Warnung ");
  ClrScr();
  GotoXY(2, 1);
  CrtWrite(question);
  KeyCode key = ReadKeyCode();
  CloseWindow(w);
  return (key & 0xFF) == 'J' || (key & 0xFF) == 'j';
}

void ShowAbout() {
  WindowHandle w = OpenWindow(0, 0, 46, 9, Colors.form, " ZWEIGWERK V1.4 ");
  ClrScr();
  const char* lines[] = {
      "ZWEIGWERK V1.4 - Gliederung & Dokument",     // title and version
      "",                                           //
      "Idee und Entwurf: die ZWEIGWERK-Werkstatt",  // idea and design
      "",                                           //
      "Umsetzung: das ZWEIGWERK-Entwicklerteam",    // implementation
  };
  for (int i = 0; i < 5; ++i) {
    GotoXY(2, 2 + i);
    CrtWrite(lines[i]);
  }
  WaitKey();
}

void LoadProjectCommand() {
  std::string chosen;
  FileListDialog(chosen, Options.globalPath, "*.tre", Colors.dialog, Colors.dialogSelected);
  if (chosen.empty()) return;
  if (ProjectLoaded) {
    DiscardProjectRecovery();
    DropProjectTree();
    ProjectLoaded = false;
  }
  // Project names are kept in upper case, whatever the spelling on disk.
  std::string name = chosen.substr(0, chosen.find('.'));
  if (name.size() > 8) name.resize(8);
  UpperCase(name);
  Options.projectName = name;
  NewProjectTree(Options.projectName, name);
  if (ProjectTree == nullptr) return;  // no memory for the tree: no project
  ShowStatus(nullptr, kLoadingInfo);
  bool failed = false;
  LoadProject(Options.globalPath, Options.projectName, failed);
  bool loaded = !failed;
  const bool recovered = OfferProjectRecovery(loaded);
  if (!loaded) {
    Message(kLoadFailedMessage);
    DropProjectTree();
  } else {
    ProjectLoaded = true;
    // Work taken from recovery copies is not saved yet.
    ProjectSaved = !recovered;
  }
}

void NewProjectCommand() {
  std::string name = Options.projectName;
  KeyCode key = 0;
  PromptLine("Projekt-Name", name, 0, 0, 8, 8, Colors.dialog, Colors.inputField, key);
  if (key == KeyEsc || name.empty()) return;
  // The name makes the project's files: a path would put them elsewhere.
  if (!IsProjectName(name)) {
    Message(kInvalidFileNameMessage);
    return;
  }
  UpperCase(name);
  // A project of that name on disk would be replaced by the first save and
  // its backups by the second: only J goes on; N leaves everything as it was.
  const std::string files = Options.globalPath + name;
  if (ProjectFilesExist(files) && !Ask(kProjectExistsQuestion)) return;
  // What is there now is what the user agreed to replace.
  RememberProjectFiles(files);
  Options.projectName = name;
  if (ProjectLoaded) {
    DiscardProjectRecovery();
    DropProjectTree();
    ProjectLoaded = false;
  }
  NewProjectTree(Options.projectName, name);
  ProjectLoaded = ProjectTree != nullptr;
  // Copies of an earlier, never saved project of this name are offered.
  bool loaded = ProjectLoaded;
  if (ProjectLoaded && OfferProjectRecovery(loaded)) ProjectSaved = false;
}

void LoadAtStart(const std::vector<std::string>& args) {
  std::string name = args.empty() ? Options.projectName : args.front();
  // A name that is not a bare file name loads nothing, as a missing project.
  if (!IsProjectName(name)) return;
  UpperCase(name);
  if (name.size() > 8) name.resize(8);
  Options.projectName = name;
  NewProjectTree(Options.projectName, name);
  if (ProjectTree == nullptr) return;
  ShowStatus(nullptr, kLoadingInfo);
  bool failed = false;
  LoadProject(Options.globalPath, Options.projectName, failed);
  // A project whose files cannot be read may still have recovery copies.
  bool loaded = !failed;
  OfferProjectRecovery(loaded);
  if (!loaded) {
    DropProjectTree();
    return;
  }
  ProjectLoaded = true;
  ProjectEditor();
  ProjectSaved = false;
}

bool DispatchCommand(const MenuCommand& code) {
  if (code == "DL") {
    if (UnsavedWorkMayGo(kUnsavedLoad)) LoadProjectCommand();
  } else if (code == "DS") {
    SaveCommand();
  } else if (code == "DA") {
    if (UnsavedWorkMayGo(kUnsavedNew)) NewProjectCommand();
  } else if (code == "DP") {
    ChoosePath();
  } else if (code == "AP") {
    EditProjectCommand();
  } else if (code == "AF") {
    GlobalFormatCommand();
  } else if (code == "AD") {
    PrintFileCommand();
  } else if (code == "AB") {
    TreeListingCommand();
  } else if (code == "AS") {
    GlobalSearchCommand();
  } else if (code == "SG") {
    EditGlobalParameters();
  } else if (code == "SE") {
    EditSystemSettings();
  } else if (code == "SFN") {
    ChangeColorScheme(1);
  } else if (code == "SFB") {
    ChangeColorScheme(2);
  } else if (code == "SFD") {
    ChangeColorScheme(3);
  } else if (code == "SS") {
    ChangeColorScheme(0);
  } else if (code == "SA") {
    ShowAbout();
  } else if (code.size() == 2 && code[0] == 'E') {
    RunExternalEntries(code[1]);
  } else if (code == "B") {
    return UnsavedWorkMayGo(kUnsavedQuit);
  }
  return false;
}

void MainLoop() {
  for (;;) {
    ShowStatus(nullptr, "");
    MenuCommand code;
    RunMenu(HauptMenu, code);
    if (DispatchCommand(code)) break;
  }
  if (ProjectLoaded) {
    SnapshotAtEnd();
    DiscardProjectRecovery();
    DropProjectTree();
    ProjectLoaded = false;
  }
}

int RunZweig(const std::vector<std::string>& args) {
  InitWindows();
  HeapReserve = kDefaultHeapReserve;
  TreeError = false;
  SetDefaultOptions();
  ClearKeyPushback();
  DetectVideoSegment();
  LoadOptions();
  LoadExtraSettings();
  LoadEditorTable();
  BuildMenus();
  ApplyMenuColors();
  DrawDesktop();
  ProjectLoaded = false;
  ProjectSaved = true;
  LoadAtStart(args);
  MainLoop();
  CloseDesktop();
  DisposeMenus();
  return SaveOptions() ? 0 : kExitFailed;
}

void ResetMainLoop() {
  ProjectLoaded = false;
  ProjectSaved = true;
  ResetProjectRecovery();
  ResetProjectHistory();
}
