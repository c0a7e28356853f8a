// Recovery copies of the project tree: written while the tree differs from
// its files, gone after a save or when the user lets the changes go,
// offered when the project is loaded, kept when they cannot be read.
#include "zweig/project_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/support/headless_session.h"
#include "zweig/config/menus.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/main_loop.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AddTopic(const char* heading) {
  TopicRecord topic = NewTopicRecord(heading);
  TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic);
}

// The top-level headings of the open project.
std::vector<std::string> Headings() {
  std::vector<std::string> out;
  for (const TreeNode* n = ProjectTree->root->firstChild; n != nullptr; n = n->next)
    out.push_back(TopicHeading(*reinterpret_cast<const TopicRecord*>(n->data)));
  return out;
}

// Writes a project BUCH of the given topics to files named tre and tin.
void WriteProjectFiles(const std::vector<const char*>& headings, const std::string& tre,
                       const std::string& tin) {
  std::string name;
  NewProjectTree(name, "X");
  for (auto it = headings.rbegin(); it != headings.rend(); ++it) AddTopic(*it);
  std::string records, levels;
  TopicFileBytes(ProjectTree->root->firstChild, records, levels);
  DropProjectTree();
  std::ofstream(tre, std::ios::binary) << records;
  std::ofstream(tin, std::ios::binary) << levels;
}

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(PeekChar(c, r));
  return s;
}

// The top-level headings of the project files tre and tin.
std::vector<std::string> HeadingsIn(const std::string& tre, const std::string& tin) {
  TreeStore tree = nullptr;
  TreeCreate(tree);
  bool failed = true;
  LoadTopicFiles(tree, tre, tin, tree->root, failed);
  std::vector<std::string> out;
  for (const TreeNode* n = tree->root->firstChild; n != nullptr; n = n->next)
    out.push_back(TopicHeading(*reinterpret_cast<const TopicRecord*>(n->data)));
  TreeClear(tree);
  TreeDispose(tree);
  if (failed) out.push_back("(failed)");
  return out;
}

using Headings_ = std::vector<std::string>;

class ProjectRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    steps_.Install();
    BuildMenus();
    ApplyMenuColors();
    WriteProjectFiles({"Eins"}, "BUCH.TRE", "BUCH.TIN");
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the program stopped waiting before every step ran";
    if (ProjectTree != nullptr) DropProjectTree();
    DisposeMenus();
    EndHeadlessSession();
  }
  // The next wait for a key takes down the screen and gets keys.
  void Then(const std::string& keys) {
    steps_.Add([this] { shown_ += ScreenText(); }, keys);
  }
  bool Shown(const std::string& text) const { return shown_.find(text) != std::string::npos; }

  ScratchFolder folder_{"zw_projrec"};
  IdleSteps steps_;
  std::string shown_;
};

TEST_F(ProjectRecoveryTest, CopiesFollowTheTreeUntilItIsSavedOrLetGo) {
  Then("\x1B");  // the tree view after the start
  LoadAtStart({"buch"});
  ASSERT_TRUE(ProjectLoaded);
  KeepProjectRecovery();  // the tree view was visited, nothing changed
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));

  AddTopic("Neu");
  KeepProjectRecovery();  // as at a pause of the keyboard
  EXPECT_EQ(HeadingsIn("BUCH.TRE.~ZW", "BUCH.TIN.~ZW"), (Headings_{"Neu", "Eins"}));
  EXPECT_EQ(HeadingsIn("BUCH.TRE", "BUCH.TIN"), (Headings_{"Eins"}));

  TreeDelete(ProjectTree, ProjectTree->root->firstChild);
  KeepProjectRecovery();  // back to what the files hold
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));
  EXPECT_FALSE(fs::exists("BUCH.TIN.~ZW"));

  AddTopic("Neu");
  KeepProjectRecovery();
  EXPECT_TRUE(fs::exists("BUCH.TRE.~ZW"));
  DispatchCommand("DS");
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));
  EXPECT_FALSE(fs::exists("BUCH.TIN.~ZW"));

  // Loading another project after agreeing to lose the changes: they go.
  AddTopic("Mehr");
  KeepProjectRecovery();
  EXPECT_TRUE(fs::exists("BUCH.TRE.~ZW"));
  ProjectSaved = false;
  HeadlessPushKeys("j\r");
  DispatchCommand("DL");
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));
  EXPECT_FALSE(fs::exists("BUCH.TIN.~ZW"));
  EXPECT_EQ(Headings(), (Headings_{"Neu", "Eins"}));
  EXPECT_FALSE(Shown(kRecoveryQuestion));
}

TEST_F(ProjectRecoveryTest, CurrentCopiesAreOfferedAndTakenOrDropped) {
  for (const char* answer : {"J", "n"}) {
    SCOPED_TRACE(answer);
    WriteProjectFiles({"Gerettet", "Eins"}, "BUCH.TRE.~ZW", "BUCH.TIN.~ZW");
    shown_.clear();
    Then(answer);
    Then("\x1B");
    LoadAtStart({"buch"});
    EXPECT_TRUE(Shown(" Warnung "));
    EXPECT_TRUE(Shown(kRecoveryQuestion));
    ASSERT_TRUE(ProjectLoaded);
    const bool taken = answer[0] == 'J';
    EXPECT_EQ(Headings(), (taken ? Headings_{"Gerettet", "Eins"} : Headings_{"Eins"}));
    EXPECT_EQ(fs::exists("BUCH.TRE.~ZW"), taken);
    EXPECT_EQ(fs::exists("BUCH.TIN.~ZW"), taken);
    EXPECT_EQ(HeadingsIn("BUCH.TRE", "BUCH.TIN"), (Headings_{"Eins"}));
    DiscardProjectRecovery();
    DropProjectTree();
    ProjectLoaded = false;
  }

  // Copies older than the project's files are not offered.
  WriteProjectFiles({"Alt"}, "BUCH.TRE.~ZW", "BUCH.TIN.~ZW");
  fs::last_write_time("BUCH.TRE.~ZW", fs::last_write_time("BUCH.TRE") - std::chrono::hours(1));
  shown_.clear();
  Then("\x1B");
  LoadAtStart({"buch"});
  EXPECT_FALSE(Shown(kRecoveryQuestion));
  EXPECT_EQ(Headings(), (Headings_{"Eins"}));
}

TEST_F(ProjectRecoveryTest, CopiesOfANeverSavedProjectAreOfferedWhenItIsCreatedAgain) {
  WriteProjectFiles({"Entwurf"}, "NEU.TRE.~ZW", "NEU.TIN.~ZW");
  HeadlessPushKeys("neu\r");
  Then("j");
  DispatchCommand("DA");
  ASSERT_TRUE(ProjectLoaded);
  EXPECT_TRUE(Shown(kRecoveryQuestion));
  EXPECT_EQ(Headings(), (Headings_{"Entwurf"}));
  EXPECT_FALSE(ProjectSaved);
}

TEST_F(ProjectRecoveryTest, UnreadableCopiesAreKeptAndReported) {
  WriteProjectFiles({"Gerettet", "Eins"}, "BUCH.TRE.~ZW", "BUCH.TIN.~ZW");
  std::ofstream("BUCH.TIN.~ZW", std::ios::binary) << std::string(2, '\1');  // one level for two
  const std::string copy = ReadBytes("BUCH.TRE.~ZW");
  Then("J");
  Then(" ");
  Then("\x1B");
  LoadAtStart({"buch"});
  EXPECT_TRUE(Shown("Sicherungskopie BUCH.TRE.~ZW ist nicht lesbar und bleibt erhalten"));
  ASSERT_TRUE(ProjectLoaded);
  EXPECT_EQ(Headings(), (Headings_{"Eins"}));
  // Changes are not written over the kept copies, nor do they go with them.
  AddTopic("Neu");
  KeepProjectRecovery();
  DispatchCommand("DS");
  EXPECT_EQ(ReadBytes("BUCH.TRE.~ZW"), copy);
  EXPECT_EQ(ReadBytes("BUCH.TIN.~ZW"), std::string(2, '\1'));
}

}  // namespace
