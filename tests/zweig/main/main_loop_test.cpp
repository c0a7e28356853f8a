// The main program's frame: the command table, the unsaved-work questions,
// the project commands and a whole run from start to a written zweig.opt.
#include "zweig/main_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/host/crt.h"
#include "common/host/heap.h"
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
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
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

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/zw_main_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    StartHeadlessTerminal();
    ResetVideo();
    ResetCrt();
    ResetHeap();
    ResetWindows();
    ResetStringLists();
    ResetMenus();
    ResetForms();
    ResetDialogs();
    ResetDesktopForTests();
    ClearExternalTables();
    ResetTreeStore();
    ResetProjectFiles();
    ResetTreeView();
    ResetMainLoop();
    SetDefaultOptions();
    // Every time the program waits for a key that the test did not queue,
    // the screen is taken down and the wait ends with Esc.
    SetHeadlessStarvedHandler([this]() -> uint8_t {
      screens_.push_back(ScreenRows());
      if (screens_.size() > 50) std::abort();
      return 27;
    });
    BuildMenus();
    ApplyMenuColors();
    DrawDesktop();
  }
  void TearDown() override {
    if (ProjectTree != nullptr) DropProjectTree();
    CloseDesktop();
    DisposeMenus();
    SetHeadlessStarvedHandler(nullptr);
    ResetDesktopForTests();
    ResetWindows();
    EndTerminal();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : screens_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir_, previous_;
  std::vector<std::string> screens_;
};

TEST_F(MainLoopTest, CommandsNeedingAProjectSaySoWithoutOne) {
  for (const char* code : {"DS", "AP", "AF", "AD", "AB", "AS"}) {
    screens_.clear();
    EXPECT_FALSE(DispatchCommand(code));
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
      {true, "", true, false}, {false, "n", false, true}, {false, "j", true, true},
      {false, "J", true, true}, {false, "x", false, true},
  };
  for (const auto& c : cases) {
    screens_.clear();
    ProjectSaved = c.saved;
    HeadlessPushKeys(c.key);
    EXPECT_EQ(DispatchCommand("B"), c.ends) << c.saved << c.key;
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_TRUE(screens_.empty());  // the key was there when it was read
  }
}

TEST_F(MainLoopTest, QuitQuestionShowsInAWarningWindow) {
  ProjectSaved = false;
  EXPECT_FALSE(DispatchCommand("B"));  // the starved read answers Esc: no
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_TRUE(Shown(" Warnung "));
  EXPECT_TRUE(Shown("Sie haben noch nicht abgespeichert! Wirklich Aufh\x94ren (J/N)?"));
}

TEST_F(MainLoopTest, NewProjectCannotBeSavedUntilItHasATopic) {
  HeadlessPushKeys("neu\r");
  EXPECT_FALSE(DispatchCommand("DA"));
  EXPECT_TRUE(ProjectLoaded);
  EXPECT_EQ(Options.projectName, "NEU");
  screens_.clear();
  DispatchCommand("DS");
  EXPECT_TRUE(Shown(kSaveFailedMessage));
  EXPECT_FALSE(std::filesystem::exists("NEU.tre"));

  TopicRecord topic = NewTopicRecord("Kapitel");
  TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic);
  screens_.clear();
  ProjectSaved = false;
  DispatchCommand("DS");
  EXPECT_TRUE(screens_.empty());
  EXPECT_TRUE(ProjectSaved);
  EXPECT_EQ(std::filesystem::file_size("NEU.tre"), 185u);
}

TEST_F(MainLoopTest, FailedLoadShowsTheMessageAndLeavesNoProject) {
  std::ofstream("KAPUTT.TRE", std::ios::binary) << std::string(185, '\0');  // no .tin
  HeadlessPushKeys("\r");  // the only file of the list
  ProjectSaved = true;
  EXPECT_FALSE(DispatchCommand("DL"));
  EXPECT_TRUE(Shown(kLoadFailedMessage));
  EXPECT_FALSE(ProjectLoaded);
  EXPECT_EQ(ProjectTree, nullptr);
  EXPECT_EQ(Options.projectName, "KAPUTT");
  EXPECT_TRUE(ProjectSaved);
}

TEST_F(MainLoopTest, LoadedProjectCountsAsSavedAndSavesWithBackups) {
  std::string name = "BUCH";
  NewProjectTree(name, name);
  TopicRecord a = NewTopicRecord("A");
  TreeAdd(ProjectTree, ProjectTree->root, true, &a, sizeof a);
  bool failed = true;
  SaveProject("", name, failed);
  ASSERT_FALSE(failed);
  DropProjectTree();

  // Unsaved work: the question comes first (J), then Enter in the file list.
  ProjectSaved = false;
  HeadlessPushKeys("j\r");
  DispatchCommand("DL");
  EXPECT_TRUE(ProjectLoaded);
  EXPECT_TRUE(ProjectSaved);
  EXPECT_EQ(Options.projectName, "BUCH");
  DispatchCommand("DS");
  EXPECT_TRUE(ProjectSaved);
  EXPECT_TRUE(std::filesystem::exists("BUCH.trb") || std::filesystem::exists("BUCH.TRB"));
  EXPECT_TRUE(DispatchCommand("B"));  // saved: no question
}

TEST_F(MainLoopTest, StartArgumentIsUpperCasedAndCutToEightCharacters) {
  LoadAtStart({"kapitelzwei"});
  EXPECT_EQ(Options.projectName, "KAPITELZ");
  EXPECT_FALSE(ProjectLoaded);  // no such files: silently no project
  EXPECT_TRUE(screens_.empty());
}

TEST_F(MainLoopTest, ColourSchemeChangePersists) {
  DispatchCommand("SFB");
  EXPECT_EQ(Options.colorScheme, 2);
  EXPECT_EQ(Colors.desktop, ColorSchemes[2].desktop);
  EXPECT_EQ(PeekAttr(1, 2), ColorSchemes[2].desktop);
}

}  // namespace

// A whole run in an empty folder: the main menu comes up, "B" ends it, and
// zweig.opt is written.
TEST(ZweigRun, StartInEmptyFolderAndLeave) {
  auto previous = std::filesystem::current_path();
  char pattern[] = "/tmp/zw_run_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::current_path(pattern);
  StartHeadlessTerminal();
  ResetVideo();
  ResetCrt();
  ResetHeap();
  ResetWindows();
  ResetStringLists();
  ResetMenus();
  ResetDesktopForTests();
  ClearExternalTables();
  ResetMainLoop();
  std::string menuScreen;
  SetHeadlessStarvedHandler([&]() -> uint8_t {
    menuScreen = ScreenRows();
    return 'b';
  });
  RunZweig({});
  SetHeadlessStarvedHandler(nullptr);
  EndTerminal();
  EXPECT_NE(menuScreen.find("Haupt-Men\x81"), std::string::npos);
  EXPECT_NE(menuScreen.find(" Beenden "), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size("zweig.opt"), 2073u);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(pattern);
}
