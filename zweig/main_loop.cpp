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
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"
#include "zweig/output/global_format.h"
#include "zweig/output/global_search.h"
#include "zweig/output/print_file.h"
#include "zweig/project_history.h"
#include "zweig/project_recovery.h"
#include "zweig/project_replace.h"
#include "zweig/project_start.h"
#include "zweig/topic_files.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace {

constexpr char kLoadingInfo[] = "Projekt wird geladen...";
constexpr char kSavingInfo[] = "Projekt wird gespeichert...";
constexpr char kUnsavedLoad[] = "Sie haben noch nicht abgespeichert! Wirklich Laden (J/N)?";
constexpr char kUnsavedNew[] = "Sie haben noch nicht abgespeichert! Wirklich Anlegen (J/N)?";
// \x94 is the o umlaut in CP437. The r behind it is no hex digit, so the escape ends there; a
// following letter from a to f would be swallowed.
constexpr char kUnsavedQuit[] = "Sie haben noch nicht abgespeichert! Wirklich Aufh\x94ren (J/N)?";
constexpr char kSureQuestion[] = "Sind Sie sicher (J/N)?";
constexpr char kTreeListingFailed[] = "Baum-Datei konnte nicht erzeugt werden";

void Message(std::string_view text) {
  MessageBox(text, Colors.message);
}

// Commands that need an open project say so when there is none.
bool RequireProject(const Workshop& workshop) {
  if (workshop.projectLoaded) return true;
  Message(kNotLoadedMessage);
  return false;
}

// The warning window leaves a blank on each side of the question.
bool Ask(std::string_view question) {
  // Two columns go to the frame and two to the blanks: the 22 characters of kSureQuestion give a
  // window 26 wide.
  return AskWarning(question, static_cast<int>(question.size()) + 4);
}

bool UnsavedWorkMayGo(const Workshop& workshop, std::string_view question) {
  return workshop.projectSaved || Ask(question);
}

void SaveCommand(Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  // Files that another program changed since this one loaded or saved them,
  // or that it never saw (the path was changed, or another program made
  // them after the project was begun), are not written over unasked; N
  // keeps the project unsaved.
  if (ProjectFilesNotAsKnown(Options.globalPath + Options.projectName) &&
      !Ask(kProjectChangedQuestion)) {
    return;
  }
  ShowStatus(nullptr, kSavingInfo);
  bool failed = !SaveProject(Options.globalPath, Options.projectName);
  if (failed) {
    Message(kSaveFailedMessage);
  } else {
    workshop.projectSaved = true;
    NoteProjectSaved();
    SnapshotAfterSave();
  }
}

void EditProjectCommand(Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  ProjectEditor(workshop.menus.Funktionen());
  workshop.projectSaved = false;
}

void TreeListingCommand(const Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  if (!WriteTreeListing()) Message(kTreeListingFailed);
}

void PrintFileCommand(const Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  if (!CreatePrintFile()) Message(kPrintFileFailedMessage);
}

// Formatting every file of the project is confirmed first.
void GlobalFormatCommand(const Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  if (!Ask(kSureQuestion)) return;
  // Formatting can be undone from the snapshot of the texts before it.
  if (Extras.versions && !MayGoOnAfter(SnapshotBeforeCommand(kBeforeGlobalFormat))) return;
  if (!GlobalFormat()) Message(kGlobalFormatStoppedMessage);
}

void GlobalSearchCommand(Workshop& workshop) {
  if (!RequireProject(workshop)) return;
  // The hit list's keys of the replace across the project.
  ProjectReplace replace;
  const bool complete =
      GlobalSearch([&replace](KeyCode key, StringList* hits) { return replace.OnKey(key, hits); },
                   ProjectReplace::KeyHint());
  if (replace.HeadingsChanged()) workshop.projectSaved = false;
  if (!complete) Message(kGlobalSearchStoppedMessage);
}

void RunExternalEntries(char letter) {
  // The loop does not stop at the first match: entries sharing a letter run one after the other,
  // in menu order. Program numbers count from 1, so the entry at index 2 runs as program 3.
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

void LoadProjectCommand(Workshop& workshop) {
  std::string chosen;
  FileListDialog(chosen, Options.globalPath, "*.tre", Colors.dialog, Colors.dialogSelected);
  if (chosen.empty()) return;
  if (workshop.projectLoaded) {
    DiscardProjectRecovery();
    DropProjectTree();
    workshop.projectLoaded = false;
  }
  // Project names are kept in upper case, whatever the spelling on disk.
  std::string name = chosen.substr(0, chosen.find('.'));
  if (name.size() > 8) name.resize(8);
  UpperCase(name);
  Options.projectName = name;
  NewProjectTree(Options.projectName, name);
  if (ProjectTree == nullptr) return;  // no memory for the tree: no project
  ShowStatus(nullptr, kLoadingInfo);
  bool failed = !LoadProject(Options.globalPath, Options.projectName);
  bool loaded = !failed;
  const bool recovered = OfferProjectRecovery(loaded);
  if (!loaded) {
    Message(kLoadFailedMessage);
    DropProjectTree();
  } else {
    workshop.projectLoaded = true;
    // Work taken from recovery copies is not saved yet.
    workshop.projectSaved = !recovered;
    RememberOpenedProject();
  }
}

void NewProjectCommand(Workshop& workshop) {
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
  if (workshop.projectLoaded) {
    DiscardProjectRecovery();
    DropProjectTree();
    workshop.projectLoaded = false;
  }
  NewProjectTree(Options.projectName, name);
  workshop.projectLoaded = ProjectTree != nullptr;
  if (workshop.projectLoaded) RememberOpenedProject();
  // Copies of an earlier, never saved project of this name are offered.
  bool loaded = workshop.projectLoaded;
  if (workshop.projectLoaded && OfferProjectRecovery(loaded)) workshop.projectSaved = false;
}

void LoadAtStart(Workshop& workshop, const std::vector<std::string>& args) {
  std::string name = args.empty() ? Options.projectName : args.front();
  // A name that is not a bare file name loads nothing, as a missing project.
  if (!IsProjectName(name)) return;
  UpperCase(name);
  if (name.size() > 8) name.resize(8);
  Options.projectName = name;
  NewProjectTree(Options.projectName, name);
  if (ProjectTree == nullptr) return;
  ShowStatus(nullptr, kLoadingInfo);
  bool failed = !LoadProject(Options.globalPath, Options.projectName);
  // A project whose files cannot be read may still have recovery copies.
  bool loaded = !failed;
  OfferProjectRecovery(loaded);
  if (!loaded) {
    DropProjectTree();
    return;
  }
  workshop.projectLoaded = true;
  RememberOpenedProject();
  ProjectEditor(workshop.menus.Funktionen(), OfferTextCopiesAtStart);
  workshop.projectSaved = false;
}

bool DispatchCommand(Workshop& workshop, const MenuCommand& code) {
  switch (MainMenuCommand(code)) {
    case Command::kLoadProject:
      if (UnsavedWorkMayGo(workshop, kUnsavedLoad)) LoadProjectCommand(workshop);
      break;
    case Command::kSaveProject:
      SaveCommand(workshop);
      break;
    case Command::kNewProject:
      if (UnsavedWorkMayGo(workshop, kUnsavedNew)) NewProjectCommand(workshop);
      break;
    case Command::kChoosePath:
      ChoosePath();
      break;
    case Command::kEditProject:
      EditProjectCommand(workshop);
      break;
    case Command::kGlobalFormat:
      GlobalFormatCommand(workshop);
      break;
    case Command::kPrintFile:
      PrintFileCommand(workshop);
      break;
    case Command::kTreeListing:
      TreeListingCommand(workshop);
      break;
    case Command::kGlobalSearch:
      GlobalSearchCommand(workshop);
      break;
    case Command::kGlobalParameters:
      EditGlobalParameters();
      break;
    case Command::kSystemSettings:
      EditSystemSettings();
      break;
    case Command::kColorNormal:
      ChangeColorScheme(workshop.menus, 1);
      break;
    case Command::kColorBlueMoon:
      ChangeColorScheme(workshop.menus, 2);
      break;
    case Command::kColorDesert:
      ChangeColorScheme(workshop.menus, 3);
      break;
    case Command::kBlackWhite:
      ChangeColorScheme(workshop.menus, 0);
      break;
    case Command::kAbout:
      ShowAbout();
      break;
    case Command::kExternal:
      RunExternalEntries(code[1]);
      break;
    case Command::kQuit:
      return UnsavedWorkMayGo(workshop, kUnsavedQuit);
    default:
      break;
  }
  return false;
}

void MainLoop(Workshop& workshop) {
  for (;;) {
    ShowStatus(nullptr, "");
    MenuCommand code;
    RunMenu(workshop.menus.Haupt(), code);
    if (DispatchCommand(workshop, code)) break;
  }
  if (workshop.projectLoaded) {
    SnapshotAtEnd();
    DiscardProjectRecovery();
    DropProjectTree();
    workshop.projectLoaded = false;
  }
}

int RunZweig(const std::vector<std::string>& args) {
  InitWindows();
  HeapReserve = kDefaultHeapReserve;
  SetDefaultOptions();
  ClearKeyPushback(ProgramEditor());
  LoadOptions();
  LoadExtraSettings();
  LoadEditorTable();
  Workshop workshop;
  workshop.menus = BuildMenus();
  ApplyMenuColors(workshop.menus);
  DrawDesktop();
  LoadAtStart(workshop, args);
  MainLoop(workshop);
  CloseDesktop();
  workshop.menus = ZweigMenus{};
  return SaveOptions() ? 0 : kExitFailed;
}
