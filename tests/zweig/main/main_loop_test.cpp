// The main program's frame: the command table, the unsaved-work questions,
// the project commands and a whole run from start to a written zweig.opt.
#include "zweig/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless_session.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/output/global_format.h"
#include "zweig/output/global_search.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace {

std::string ScreenRows() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(PeekChar(c, r));
    s += '\n';
  }
  return s;
}

// n characters of row `row` from column `col` of a screen taken by ScreenRows.
std::string Cut(const std::string& screen, int row, int col, int n) {
  return screen.substr(static_cast<std::size_t>((row - 1) * (kScreenCols + 1) + col - 1),
                       static_cast<std::size_t>(n));
}

// Saves a project of `topics` topics under name (in the current directory).
void SaveSmallProject(std::string name, int topics = 1) {
  NewProjectTree(name, name);
  for (int i = 0; i < topics; ++i) {
    TopicRecord a = NewTopicRecord("A");
    EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &a, sizeof a));
  }
  bool failed = !SaveProject("", name);
  ASSERT_FALSE(failed);
  DropProjectTree();
}

// Another program's project of two topics under name; returns its .TRE.
std::string WriteOtherProgramsPair(const std::string& name) {
  const std::string tre(2 * 185, 'x');
  std::ofstream(name + ".TRE", std::ios::binary) << tre;
  std::ofstream(name + ".TIN", std::ios::binary) << std::string("\x01\x00\x01\x00", 4);
  return tre;
}

// A topic of that heading as the first of the open project.
void AddFirstTopic(const char* heading) {
  TopicRecord topic = NewTopicRecord(heading);
  EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic));
}

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    // Every time the program waits for a key that the test did not queue,
    // the screen is taken down and the wait ends with Esc.
    SetHeadlessStarvedHandler([this]() -> uint8_t {
      screens_.push_back(ScreenRows());
      if (screens_.size() > 50) std::abort();
      return 27;
    });
    workshop_.menus = BuildMenus();
    ApplyMenuColors(workshop_.menus);
    DrawDesktop();
  }
  void TearDown() override {
    if (ProjectTree != nullptr) DropProjectTree();
    CloseDesktop();
    workshop_.menus = ZweigMenus{};
    EndHeadlessSession();
  }
  // "Projekt speichern" of unsaved work saves without a question or message.
  bool SavesUnasked() {
    screens_.clear();
    workshop_.projectSaved = false;
    DispatchCommand(workshop_, "DS");
    return screens_.empty() && workshop_.projectSaved;
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : screens_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  ScratchFolder folder_{"zw_main"};
  std::vector<std::string> screens_;
  Workshop workshop_;
};

TEST_F(MainLoopTest, CommandsNeedingAProjectSaySoWithoutOne) {
  for (const char* code : {"DS", "AP", "AF", "AD", "AB", "AS"}) {
    screens_.clear();
    EXPECT_FALSE(DispatchCommand(workshop_, code));
    ASSERT_EQ(screens_.size(), 1u) << code;
    EXPECT_TRUE(Shown(kNotLoadedMessage)) << code;
  }
}

TEST_F(MainLoopTest, UnsavedWorkIsAskedForBeforeItIsLost) {
  struct Case {
    bool saved;
    const char* key;
    bool ends;
    bool asked;
  } cases[] = {
      {true, "", true, false},  {false, "n", false, true}, {false, "j", true, true},
      {false, "J", true, true}, {false, "x", false, true},
  };
  for (const auto& c : cases) {
    screens_.clear();
    workshop_.projectSaved = c.saved;
    HeadlessPushKeys(c.key);
    EXPECT_EQ(DispatchCommand(workshop_, "B"), c.ends) << c.saved << c.key;
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_TRUE(screens_.empty());  // the key was there when it was read
  }
}

TEST_F(MainLoopTest, QuitQuestionShowsInAWarningWindow) {
  workshop_.projectSaved = false;
  EXPECT_FALSE(DispatchCommand(workshop_, "B"));  // the starved read answers Esc: no
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(Shown(" Warnung "));
  EXPECT_TRUE(Shown("Sie haben noch nicht abgespeichert! Wirklich Aufh\x94ren (J/N)?"));
}

TEST_F(MainLoopTest, NewProjectCannotBeSavedUntilItHasATopic) {
  HeadlessPushKeys("neu\r");
  EXPECT_FALSE(DispatchCommand(workshop_, "DA"));
  EXPECT_TRUE(workshop_.projectLoaded);
  EXPECT_EQ(Options.projectName, "NEU");
  screens_.clear();
  DispatchCommand(workshop_, "DS");
  EXPECT_TRUE(Shown(kSaveFailedMessage));
  EXPECT_FALSE(std::filesystem::exists("NEU.TRE"));

  AddFirstTopic("Kapitel");
  EXPECT_TRUE(SavesUnasked());
  EXPECT_EQ(std::filesystem::file_size("NEU.TRE"), 185u);
}

TEST_F(MainLoopTest, PrintFileIsWrittenOrItsFailureShown) {
  HeadlessPushKeys("buch\r");
  DispatchCommand(workshop_, "DA");
  TopicRecord topic = NewTopicRecord("Kapitel");
  EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic));
  screens_.clear();
  DispatchCommand(workshop_, "AD");
  EXPECT_FALSE(Shown("Druck-Datei konnte nicht erzeugt werden"));
  EXPECT_GT(std::filesystem::file_size("BUCH.PRT"), 0u);
  EXPECT_TRUE(std::filesystem::exists("BUCH.CHP"));

  Options.globalPath = "fehlt/";  // no such folder: nothing can be created
  screens_.clear();
  DispatchCommand(workshop_, "AD");
  EXPECT_TRUE(Shown("Druck-Datei konnte nicht erzeugt werden"));
}

TEST_F(MainLoopTest, FailedLoadShowsTheMessageAndLeavesNoProject) {
  std::ofstream("KAPUTT.TRE", std::ios::binary) << std::string(185, '\0');  // no .tin
  HeadlessPushKeys("\r");  // the only file of the list
  workshop_.projectSaved = true;
  EXPECT_FALSE(DispatchCommand(workshop_, "DL"));
  EXPECT_TRUE(Shown(kLoadFailedMessage));
  EXPECT_FALSE(workshop_.projectLoaded);
  EXPECT_EQ(ProjectTree, nullptr);
  EXPECT_EQ(Options.projectName, "KAPUTT");
  EXPECT_TRUE(workshop_.projectSaved);
}

TEST_F(MainLoopTest, LoadedProjectCountsAsSavedAndSavesWithBackups) {
  SaveSmallProject("buch");  // the list shows buch.tre; the name is kept upper-cased
  // A name the project name cannot hold is not offered (it would load AUFSATZ2).
  for (const char* ext : {".TRE", ".TIN"})
    std::filesystem::copy_file(std::string("BUCH") + ext, std::string("AUFSATZ2024") + ext);

  // Unsaved work: the question comes first (J), then Enter in the file list.
  workshop_.projectSaved = false;
  HeadlessPushKeys("j\r");
  DispatchCommand(workshop_, "DL");
  EXPECT_TRUE(workshop_.projectLoaded);
  EXPECT_TRUE(workshop_.projectSaved);
  EXPECT_EQ(Options.projectName, "BUCH");
  DispatchCommand(workshop_, "DS");
  EXPECT_TRUE(workshop_.projectSaved);
  EXPECT_TRUE(std::filesystem::exists("BUCH.TRB") || std::filesystem::exists("BUCH.TRB"));
  EXPECT_TRUE(DispatchCommand(workshop_, "B"));  // saved: no question
}

// A second program saved the project meanwhile: the save asks before it
// writes over that; N (or Esc) keeps this program's work unsaved.
TEST_F(MainLoopTest, ProjectChangedByAnotherProgramIsNotSavedUnasked) {
  SaveSmallProject("BUCH");
  HeadlessPushKeys("\r");
  DispatchCommand(workshop_, "DL");
  ASSERT_TRUE(workshop_.projectLoaded);
  workshop_.projectSaved = false;
  const std::string other = WriteOtherProgramsPair("BUCH");
  screens_.clear();
  DispatchCommand(workshop_, "DS");  // the starved read answers Esc: no
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(Shown(" Warnung "));
  EXPECT_TRUE(Shown(kProjectChangedQuestion));
  HeadlessPushKeys("n");
  DispatchCommand(workshop_, "DS");
  EXPECT_FALSE(workshop_.projectSaved);
  EXPECT_EQ(std::filesystem::file_size("BUCH.TRE"), other.size());

  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "DS");
  EXPECT_TRUE(workshop_.projectSaved);
  EXPECT_EQ(std::filesystem::file_size("BUCH.TRE"), 185u);
  EXPECT_EQ(std::filesystem::file_size("BUCH.TRB"), other.size());  // kept as the backup
  screens_.clear();
  DispatchCommand(workshop_, "DS");  // saved by this program last: no question
  EXPECT_TRUE(screens_.empty());
}

// A full disk: the save fails with its message and every project file stays
// as it was, however often it is tried.
TEST_F(MainLoopTest, FailedSavesShowTheMessageAndKeepTheFiles) {
  SaveSmallProject("BUCH");
  SaveSmallProject("BUCH");  // backups too
  HeadlessPushKeys("\r");
  DispatchCommand(workshop_, "DL");
  TopicRecord b = NewTopicRecord("B");
  EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root->firstChild, false, &b, sizeof b));
  const std::vector<std::string> names = {"BUCH.TRE", "BUCH.TIN", "BUCH.TRB", "BUCH.TIB"};
  auto contents = [&] {
    std::string all;
    for (const std::string& n : names) {
      std::ifstream in(n, std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {}) + "|";
    }
    return all;
  };
  const std::string before = contents();
  screens_.clear();
  {
    FileSizeLimit full(200);
    workshop_.projectSaved = false;
    DispatchCommand(workshop_, "DS");
    DispatchCommand(workshop_, "DS");
  }
  EXPECT_EQ(screens_.size(), 2u);
  EXPECT_TRUE(Shown(kSaveFailedMessage));
  EXPECT_FALSE(workshop_.projectSaved);
  EXPECT_EQ(contents(), before);

  // The tree listing and the print file the same way.
  std::ofstream("BUCH.GTR", std::ios::binary) << "alte Liste";
  std::ofstream("BUCH.PRT", std::ios::binary) << "alter Druck";
  screens_.clear();
  {
    FileSizeLimit full(10);
    DispatchCommand(workshop_, "AB");
    DispatchCommand(workshop_, "AD");
  }
  EXPECT_TRUE(Shown("Baum-Datei konnte nicht erzeugt werden"));
  EXPECT_TRUE(Shown("Druck-Datei konnte nicht erzeugt werden"));
  EXPECT_EQ(std::filesystem::file_size("BUCH.GTR"), 10u);
  EXPECT_EQ(std::filesystem::file_size("BUCH.PRT"), 11u);
  EXPECT_FALSE(std::filesystem::exists("BUCH.CHP"));
}

TEST_F(MainLoopTest, StartArgumentIsUpperCasedAndCutToEightCharacters) {
  LoadAtStart(workshop_, {"kapitelzwei"});
  EXPECT_EQ(Options.projectName, "KAPITELZ");
  EXPECT_FALSE(workshop_.projectLoaded);  // no such files: silently no project
  EXPECT_TRUE(screens_.empty());
}

TEST_F(MainLoopTest, ProjectNamesWithADirectoryAreRefused) {
  std::filesystem::create_directory("sub");
  SaveSmallProject("sub/BUCH");
  LoadAtStart(workshop_, {"sub/buch"});
  EXPECT_FALSE(workshop_.projectLoaded);
  EXPECT_TRUE(screens_.empty()) << "as a project that does not load: no message";

  HeadlessPushKeys("sub/neu\r");
  DispatchCommand(workshop_, "DA");
  EXPECT_TRUE(Shown(kInvalidFileNameMessage));
  EXPECT_FALSE(workshop_.projectLoaded);
  EXPECT_EQ(Options.projectName, "");
}

TEST_F(MainLoopTest, RememberedProjectOpensInTheTreeViewAndCountsAsUnsaved) {
  SaveSmallProject("BUCH");
  Options.projectName = "buch";
  LoadAtStart(workshop_, {});
  EXPECT_TRUE(workshop_.projectLoaded);
  EXPECT_FALSE(workshop_.projectSaved);  // the tree view was visited, nothing changed
  EXPECT_EQ(Options.projectName, "BUCH");
  ASSERT_EQ(screens_.size(), 1u);  // the tree view waited for its key
  EXPECT_TRUE(Shown(" Projekt-Baum "));
}

// zweig.opt names the project as soon as it is loaded or created, so that a
// start after a hang-up opens it again; a project that does not load is not
// remembered.
TEST_F(MainLoopTest, OpenedProjectIsRememberedInZweigOptAtOnce) {
  auto remembered = [] {
    std::ifstream in(kOptionsFileName, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() != kOptionsRecordSize) return std::string("(no zweig.opt)");
    return DecodeOptions(reinterpret_cast<const uint8_t*>(bytes.data())).projectName;
  };
  LoadAtStart(workshop_, {"fehlt"});
  EXPECT_EQ(remembered(), "(no zweig.opt)");

  SaveSmallProject("BUCH");
  LoadAtStart(workshop_, {"buch"});
  EXPECT_EQ(remembered(), "BUCH");

  HeadlessPushKeys("jneu\r");  // the unsaved-work question, then the name
  DispatchCommand(workshop_, "DA");
  EXPECT_EQ(remembered(), "NEU");

  HeadlessPushKeys("j\r");  // the question, then the first file of the list
  DispatchCommand(workshop_, "DL");
  EXPECT_EQ(Options.projectName, "BUCH");
  EXPECT_EQ(remembered(), "BUCH");
}

TEST_F(MainLoopTest, NewProjectPromptKeepsEverythingOnEscAndNeverMarksSaved) {
  NewProjectTree(Options.projectName, "ALT");
  workshop_.projectLoaded = true;
  workshop_.projectSaved = false;
  HeadlessPushKeys("j");  // the question; the prompt then gets Esc, Esc
  DispatchCommand(workshop_, "DA");
  ASSERT_EQ(screens_.size(), 2u);
  // A 25 x 3 box centred at (28, 12): prompt at column 2, the 8-wide field
  // filled with the current name at column 15.
  EXPECT_EQ(Cut(screens_[0], 13, 28, 25), "\xBA Projekt-Name ALT      \xBA");
  EXPECT_TRUE(workshop_.projectLoaded);
  EXPECT_EQ(Options.projectName, "ALT");
  EXPECT_FALSE(workshop_.projectSaved);

  HeadlessPushKeys("jneu\r");
  DispatchCommand(workshop_, "DA");
  EXPECT_TRUE(workshop_.projectLoaded);
  EXPECT_EQ(Options.projectName, "NEU");
  EXPECT_EQ(ProjectTree->root->firstChild, nullptr);
  EXPECT_FALSE(workshop_.projectSaved);
}

// "Projekt anlegen" under the name of a project on disk (its pair or only
// its backups, in any letter case) asks first: N leaves the open project and
// every file as they were; J begins the new project, whose first save keeps
// the old project as the backup without asking again.
TEST_F(MainLoopTest, NewProjectOverAnExistingOneAsksFirst) {
  struct Case {
    const char* what;
    const char* tre;  // where the old project's two files are
    const char* tin;
  } cases[] = {
      {"the pair", "IMKEREI.TRE", "IMKEREI.TIN"},
      {"in lower case", "imkerei.tre", "imkerei.tin"},
      {"only the backups", "IMKEREI.TRB", "Imkerei.Tib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder("zw_imkerei");
    SaveSmallProject("IMKEREI", 2);
    std::filesystem::rename("IMKEREI.TRE", c.tre);
    std::filesystem::rename("IMKEREI.TIN", c.tin);
    NewProjectTree(Options.projectName, "ALT");
    workshop_.projectLoaded = true;

    screens_.clear();
    HeadlessPushKeys("imkerei\r");  // the question then waits: Esc, as N
    DispatchCommand(workshop_, "DA");
    ASSERT_EQ(screens_.size(), 1u);
    EXPECT_TRUE(Shown(" Warnung "));
    EXPECT_TRUE(Shown(kProjectExistsQuestion));
    HeadlessPushKeys("imkerei\rn");
    DispatchCommand(workshop_, "DA");
    EXPECT_EQ(Options.projectName, "ALT");
    EXPECT_TRUE(workshop_.projectLoaded);

    HeadlessPushKeys("imkerei\rj");
    DispatchCommand(workshop_, "DA");
    EXPECT_EQ(Options.projectName, "IMKEREI");
    ASSERT_TRUE(workshop_.projectLoaded);
    EXPECT_EQ(ProjectTree->root->firstChild, nullptr);
    AddFirstTopic("Neu");
    EXPECT_TRUE(SavesUnasked());
    EXPECT_EQ(std::filesystem::file_size("IMKEREI.TRE"), 185u);
    EXPECT_EQ(std::filesystem::file_size("IMKEREI.TRB"), 2 * 185u);
    DropProjectTree();
    workshop_.projectLoaded = false;
  }
}

// A save over a pair this run did not load asks as for one another program
// changed: a pair made after "Projekt anlegen", or one in the folder the
// path was changed to.
TEST_F(MainLoopTest, SaveOverAPairThisRunDidNotLoadAsks) {
  HeadlessPushKeys("neu\r");
  DispatchCommand(workshop_, "DA");
  AddFirstTopic("A");
  const std::string other = WriteOtherProgramsPair("NEU");
  workshop_.projectSaved = false;
  HeadlessPushKeys("n");
  DispatchCommand(workshop_, "DS");
  EXPECT_FALSE(workshop_.projectSaved);
  EXPECT_EQ(std::filesystem::file_size("NEU.TRE"), other.size());
  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "DS");
  EXPECT_TRUE(workshop_.projectSaved);
  EXPECT_EQ(std::filesystem::file_size("NEU.TRE"), 185u);

  std::filesystem::create_directory("anderswo");
  for (const char* ext : {".TRE", ".TIN"}) {
    std::filesystem::copy_file(std::string("NEU") + ext, std::string("anderswo/NEU") + ext);
  }
  Options.globalPath = "anderswo/";
  screens_.clear();
  DispatchCommand(workshop_, "DS");  // the starved read answers Esc: no
  EXPECT_TRUE(Shown(kProjectChangedQuestion));
  EXPECT_FALSE(std::filesystem::exists("anderswo/NEU.TRB"));
  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "DS");
  EXPECT_TRUE(std::filesystem::exists("anderswo/NEU.TRB"));
}

TEST_F(MainLoopTest, GlobalFormatIsConfirmedInACentredWarning) {
  std::string name = "BUCH";
  NewProjectTree(name, name);
  workshop_.projectLoaded = true;
  HeadlessPushKeys("n");
  DispatchCommand(workshop_, "AF");
  EXPECT_TRUE(screens_.empty());  // nothing after the answer N

  DispatchCommand(workshop_, "AF");  // the starved read answers Esc: no
  ASSERT_EQ(screens_.size(), 1u);
  // 26 x 3 centred at (28, 12), the question at column 2 of its line.
  EXPECT_NE(Cut(screens_[0], 12, 28, 26).find(" Warnung "), std::string::npos);
  EXPECT_EQ(Cut(screens_[0], 13, 28, 26), "\xBA Sind Sie sicher (J/N)? \xBA");

  screens_.clear();
  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "AF");
  EXPECT_TRUE(screens_.empty());  // no topics: nothing to format, no message
}

TEST_F(MainLoopTest, GlobalCommandsRunAndReportAnEarlyStop) {
  HeadlessPushKeys("buch\r");
  DispatchCommand(workshop_, "DA");
  TopicRecord topic = NewTopicRecord("Kapitel");
  SetTopicFileName(topic, "KAP.TXT");
  topic.format = 1;
  EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic));
  std::ofstream("KAP.TXT", std::ios::binary) << "Die   Biene\r\n";
  workshop_.projectSaved = true;

  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "AF");
  EXPECT_TRUE(screens_.empty());
  std::ifstream in("KAP.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Die Biene \r\n");  // justified
  EXPECT_TRUE(workshop_.projectSaved);  // the records changed, the saved state did not

  HeadlessPushKeys("jx");  // a key while the files are formatted
  DispatchCommand(workshop_, "AF");
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(Shown(kGlobalFormatStoppedMessage));

  // The search with its hit: the list waits, Esc leaves it, no message.
  screens_.clear();
  Options.searchTerm = "biene";
  HeadlessPushKeys("\r");
  DispatchCommand(workshop_, "AS");
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(Shown("KAP.TXT: DIE BIENE"));

  // Without a term: its message, the empty list, then the stop.
  screens_.clear();
  Options.searchTerm = "";
  HeadlessPushKeys("\r");
  DispatchCommand(workshop_, "AS");
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_NE(screens_[0].find(kNoSearchTermMessage), std::string::npos);
  EXPECT_NE(screens_[1].find(" Fundstellen-Liste "), std::string::npos);
  EXPECT_NE(screens_[2].find(kGlobalSearchStoppedMessage), std::string::npos);
}

TEST_F(MainLoopTest, AboutBoxLayout) {
  DispatchCommand(workshop_, "SA");
  ASSERT_EQ(screens_.size(), 1u);
  const std::string& s = screens_[0];
  // 46 x 9 centred at (18, 9); five lines at column 2 of interior rows 2-6.
  EXPECT_EQ(Cut(s, 9, 18, 1), "\xC9");
  EXPECT_EQ(Cut(s, 17, 63, 1), "\xBC");
  EXPECT_NE(Cut(s, 9, 18, 46).find(" ZWEIGWERK V1.4 "), std::string::npos);
  const std::string blank(43, ' ');
  EXPECT_EQ(Cut(s, 10, 20, 43), blank);
  EXPECT_EQ(Cut(s, 11, 20, 14), "ZWEIGWERK V1.4");
  EXPECT_EQ(Cut(s, 11, 19, 1), " ");
  EXPECT_EQ(Cut(s, 12, 20, 43), blank);
  EXPECT_NE(Cut(s, 13, 20, 43), blank);
  EXPECT_EQ(Cut(s, 14, 20, 43), blank);
  EXPECT_NE(Cut(s, 15, 20, 43), blank);
  EXPECT_EQ(Cut(s, 16, 20, 43), blank);
  EXPECT_EQ(PeekChar(18, 9), 0xB0);  // closed again
}

TEST_F(MainLoopTest, ExternalCommandRunsEveryEntryWithThatLetterInOrder) {
  ExternalMenu.count = 3;
  ExternalMenu.entries[0] = {"EINS", 'Z'};
  ExternalMenu.entries[1] = {"ZWEI", 'L'};
  ExternalMenu.entries[2] = {"DREI", 'Z'};
  Options.projectName = "BUCH";
  std::vector<std::string> commands;
  SetProgramRunnerForTests([&](const std::string&, const std::vector<std::string>& args) {
    commands.push_back(args.back());
    return ProgramRun{true, 0};
  });
  DispatchCommand(workshop_, "EZ");
  EXPECT_EQ(commands, (std::vector<std::string>{"EINS 'BUCH'", "DREI 'BUCH'"}));
  commands.clear();
  DispatchCommand(workshop_, "EX");
  EXPECT_TRUE(commands.empty());
  SetProgramRunnerForTests(nullptr);
  ExternalMenu.count = 0;
}

TEST_F(MainLoopTest, ColourSchemeChangePersists) {
  DispatchCommand(workshop_, "SFB");
  EXPECT_EQ(Options.colorScheme, 2);
  EXPECT_EQ(Colors.desktop, ColorSchemes[2].desktop);
  EXPECT_EQ(PeekAttr(1, 2), ColorSchemes[2].desktop);
}

}  // namespace

// A whole run in an empty folder: the main menu comes up, "B" ends it, and
// zweig.opt is written.
TEST(ZweigRun, StartInEmptyFolderAndLeave) {
  ScratchFolder folder("zw_run");
  std::string menuScreen;
  {
    const HeadlessSession session;
    SetHeadlessStarvedHandler([&]() -> uint8_t {
      menuScreen = ScreenRows();
      return 'b';
    });
    EXPECT_EQ(RunZweig({}), 0);
  }
  EXPECT_NE(menuScreen.find("Haupt-Men\x81"), std::string::npos);
  EXPECT_NE(menuScreen.find(" Beenden "), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size("zweig.opt"), 2073u);
  // The record is the settings of the run, which changed nothing: the
  // defaults, encoded (a file of the right size holding anything else fails).
  std::ifstream in("zweig.opt", std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  SetDefaultOptions();
  const auto defaults = EncodeOptions(Options);
  EXPECT_EQ(written, std::string(defaults.begin(), defaults.end()));
}

// Settings that cannot be written at the end: the run ends as a failure.
TEST(ZweigRun, SettingsThatCannotBeWrittenFailTheRun) {
  ScratchFolder folder("zw_run");
  std::filesystem::create_directory("zweig.opt");
  const HeadlessSession session;
  SetHeadlessStarvedHandler([]() -> uint8_t { return 'b'; });
  EXPECT_EQ(RunZweig({}), 1);
}
