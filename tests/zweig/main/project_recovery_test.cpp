// Recovery copies of the project tree: written while the tree differs from
// its files, gone after a save or when the user lets the changes go,
// offered when the project is loaded (saying so when its files changed
// since), kept when they cannot be read, are held by another program or are
// no copies of ours.
#include "zweig/project_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/host/file_stamp.h"
#include "common/host/recovery_files.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_project.h"
#include "zweig/config/external.h"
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
  EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic));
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

// A copy of file holding bytes, as a program that ended leaves it behind:
// made from the file as it is now.
void PlantCopy(const std::string& file, const std::string& bytes) {
  RecoveryCopy copy;
  copy.Attach(file);
  copy.Look();
  ASSERT_TRUE(copy.Write(bytes, StampOf(file)));
}

// Copies of the project BUCH, holding bytes tre and tin.
void PlantCopies(const std::string& tre, const std::string& tin) {
  PlantCopy("BUCH.TRE", tre);
  PlantCopy("BUCH.TIN", tin);
}

// The same for copies of a tree of the given topics.
void PlantCopies(const std::vector<const char*>& headings) {
  WriteProjectFiles(headings, "KOPIE.TRE", "KOPIE.TIN");
  PlantCopies(ReadBytes("KOPIE.TRE"), ReadBytes("KOPIE.TIN"));
  fs::remove("KOPIE.TRE");
  fs::remove("KOPIE.TIN");
}

std::string ScreenText() {
  std::string s;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(PeekChar(c, r));
  return s;
}

// The top-level headings of the project files tre and tin.
std::vector<std::string> HeadingsIn(const std::string& tre, const std::string& tin) {
  TreeStoreHandle tree = TreeCreate();
  bool failed = !LoadTopicFiles(tree.get(), tre, tin, tree->root);
  std::vector<std::string> out;
  for (const TreeNode* n = tree->root->firstChild; n != nullptr; n = n->next)
    out.push_back(TopicHeading(*reinterpret_cast<const TopicRecord*>(n->data)));
  if (failed) out.push_back("(failed)");
  return out;
}

using Headings_ = std::vector<std::string>;

class ProjectRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    steps_.Install();
    workshop_.menus = BuildMenus();
    ApplyMenuColors(workshop_.menus);
    WriteProjectFiles({"Eins"}, "BUCH.TRE", "BUCH.TIN");
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the program stopped waiting before every step ran";
    if (ProjectTree != nullptr) DropProjectTree();
    workshop_.menus = ZweigMenus{};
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
  Workshop workshop_;
};

TEST_F(ProjectRecoveryTest, CopiesFollowTheTreeUntilItIsSavedOrLetGo) {
  Then("\x1B");  // the tree view after the start
  LoadAtStart(workshop_, {"buch"});
  ASSERT_TRUE(workshop_.projectLoaded);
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
  DispatchCommand(workshop_, "DS");
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));
  EXPECT_FALSE(fs::exists("BUCH.TIN.~ZW"));

  // Loading another project after agreeing to lose the changes: they go.
  AddTopic("Mehr");
  KeepProjectRecovery();
  EXPECT_TRUE(fs::exists("BUCH.TRE.~ZW"));
  workshop_.projectSaved = false;
  HeadlessPushKeys("j\r");
  DispatchCommand(workshop_, "DL");
  EXPECT_FALSE(fs::exists("BUCH.TRE.~ZW"));
  EXPECT_FALSE(fs::exists("BUCH.TIN.~ZW"));
  EXPECT_EQ(Headings(), (Headings_{"Neu", "Eins"}));
  EXPECT_FALSE(Shown(kRecoveryFinding));
}

TEST_F(ProjectRecoveryTest, CurrentCopiesAreOfferedAndTakenOrDropped) {
  for (const char* answer : {"J", "n"}) {
    SCOPED_TRACE(answer);
    PlantCopies({"Gerettet", "Eins"});
    shown_.clear();
    Then(answer);
    Then("\x1B");
    LoadAtStart(workshop_, {"buch"});
    EXPECT_TRUE(Shown(" Warnung "));
    EXPECT_TRUE(Shown(RecoveryFindingLine("Projekt BUCH")));
    ASSERT_TRUE(workshop_.projectLoaded);
    const bool taken = answer[0] == 'J';
    EXPECT_EQ(Headings(), (taken ? Headings_{"Gerettet", "Eins"} : Headings_{"Eins"}));
    EXPECT_EQ(fs::exists("BUCH.TRE.~ZW"), taken);
    EXPECT_EQ(fs::exists("BUCH.TIN.~ZW"), taken);
    EXPECT_EQ(fs::exists("BUCH.TRE.~ZI"), taken);
    EXPECT_EQ(HeadingsIn("BUCH.TRE", "BUCH.TIN"), (Headings_{"Eins"}));
    DiscardProjectRecovery();
    DropProjectTree();
    workshop_.projectLoaded = false;
  }
}

// A writer who thinks before answering: the pause of the keyboard runs the
// recovery work while the question is on the screen, for a saved project
// (its tree in memory is what its files hold) and for one never saved.
TEST_F(ProjectRecoveryTest, CopiesStayWhileTheQuestionWaits) {
  for (const char* name : {"BUCH", "NEU"}) {
    SCOPED_TRACE(name);
    WriteProjectFiles({"Gerettet", "Eins"}, "KOPIE.TRE", "KOPIE.TIN");
    for (const char* ext : {".TRE", ".TIN"}) {
      PlantCopy(std::string(name) + ext, ReadBytes(std::string("KOPIE") + ext));
    }
    shown_.clear();
    steps_.Add(
        [this] {
          shown_ += ScreenText();
          KeepRecoveryFiles();  // the pause
        },
        "J");
    Then("\x1B");
    LoadAtStart(workshop_, {name});
    EXPECT_TRUE(Shown(RecoveryFindingLine(std::string("Projekt ") + name)));
    EXPECT_FALSE(Shown("nicht lesbar"));
    ASSERT_TRUE(workshop_.projectLoaded);
    EXPECT_EQ(Headings(), (Headings_{"Gerettet", "Eins"}));
    EXPECT_TRUE(fs::exists(std::string(name) + ".TRE.~ZW"));
    EXPECT_TRUE(fs::exists(std::string(name) + ".TIN.~ZW"));
    DiscardProjectRecovery();
    DropProjectTree();
    workshop_.projectLoaded = false;
  }
}

// Another program saved the project after the copies were made (they are
// older than its files now): they are offered, saying so, and saving the
// tree taken from them asks first. Copies of the files as they are do not.
TEST_F(ProjectRecoveryTest, CopiesOfAProjectChangedSinceSaySoAndItsSaveAsks) {
  for (const bool changed : {true, false}) {
    SCOPED_TRACE(changed);
    PlantCopies({"Gerettet", "Eins"});
    if (changed) {
      WriteProjectFiles({"Anders"}, "BUCH.TRE", "BUCH.TIN");
      fs::last_write_time("BUCH.TRE.~ZW", fs::last_write_time("BUCH.TRE") - std::chrono::hours(1));
    }
    shown_.clear();
    Then("J");
    Then("\x1B");
    LoadAtStart(workshop_, {"buch"});
    EXPECT_EQ(Shown(kRecoveryProjectChanged), changed);
    EXPECT_TRUE(Shown(RecoveryFindingLine("Projekt BUCH")));
    ASSERT_TRUE(workshop_.projectLoaded);
    EXPECT_EQ(Headings(), (Headings_{"Gerettet", "Eins"}));
    if (changed) {
      shown_.clear();
      Then("n");
      DispatchCommand(workshop_, "DS");
      EXPECT_TRUE(Shown(kProjectChangedQuestion));
      EXPECT_EQ(HeadingsIn("BUCH.TRE", "BUCH.TIN"), (Headings_{"Anders"}));
      EXPECT_TRUE(fs::exists("BUCH.TRE.~ZW"));
      Then("j");
    }
    DispatchCommand(workshop_, "DS");
    EXPECT_EQ(HeadingsIn("BUCH.TRE", "BUCH.TIN"), (Headings_{"Gerettet", "Eins"}));
    for (const char* name : {"BUCH.TRE.~ZW", "BUCH.TIN.~ZW", "BUCH.TRE.~ZI", "BUCH.TIN.~ZI"}) {
      EXPECT_FALSE(fs::exists(name)) << name;
    }
    DiscardProjectRecovery();
    DropProjectTree();
    workshop_.projectLoaded = false;
    WriteProjectFiles({"Eins"}, "BUCH.TRE", "BUCH.TIN");
  }
}

TEST_F(ProjectRecoveryTest, CopiesOfANeverSavedProjectAreOfferedWhenItIsCreatedAgain) {
  WriteProjectFiles({"Entwurf"}, "KOPIE.TRE", "KOPIE.TIN");
  for (const char* ext : {".TRE", ".TIN"}) {
    RecoveryCopy copy;
    copy.Attach(std::string("NEU") + ext);
    ASSERT_TRUE(
        copy.Write(ReadBytes(std::string("KOPIE") + ext), StampOf(std::string("NEU") + ext)));
  }
  HeadlessPushKeys("neu\r");
  Then("j");
  DispatchCommand(workshop_, "DA");
  ASSERT_TRUE(workshop_.projectLoaded);
  EXPECT_TRUE(Shown(RecoveryFindingLine("Projekt NEU")));
  EXPECT_EQ(Headings(), (Headings_{"Entwurf"}));
  EXPECT_FALSE(workshop_.projectSaved);
}

// Copies that do not load, or do not hold a tree as it is written (bytes
// that load as some other tree, an empty one included), are kept.
TEST_F(ProjectRecoveryTest, UnreadableCopiesAreKeptAndReported) {
  WriteProjectFiles({"Gerettet", "Eins"}, "KOPIE.TRE", "KOPIE.TIN");
  const std::string records = ReadBytes("KOPIE.TRE");
  std::string random(3 * 185, '\0');
  uint32_t x = 12345;
  for (char& c : random) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  struct Case {
    const char* what;
    std::string tre, tin;
  };
  const Case cases[] = {
      {"one level for two records", records, std::string(2, '\1')},
      {"random bytes", random, random.substr(7, 6)},
      {"a level that ends the tree at once", records, std::string(4, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlantCopies(c.tre, c.tin);
    shown_.clear();
    Then("J");
    Then(" ");
    Then("\x1B");
    LoadAtStart(workshop_, {"buch"});
    EXPECT_TRUE(Shown("Sicherungskopie BUCH.TRE.~ZW ist nicht lesbar und bleibt erhalten"));
    ASSERT_TRUE(workshop_.projectLoaded);
    EXPECT_EQ(Headings(), (Headings_{"Eins"}));
    // Changes are not written over the kept copies, nor do they go with them.
    AddTopic("Neu");
    KeepProjectRecovery();
    DispatchCommand(workshop_, "DS");
    EXPECT_EQ(ReadBytes("BUCH.TRE.~ZW"), c.tre);
    EXPECT_EQ(ReadBytes("BUCH.TIN.~ZW"), c.tin);
    EXPECT_TRUE(fs::exists("BUCH.TRE.~ZI"));
    DiscardProjectRecovery();
    DropProjectTree();
    workshop_.projectLoaded = false;
    WriteProjectFiles({"Eins"}, "BUCH.TRE", "BUCH.TIN");
    for (const char* name : {"BUCH.TRE.~ZW", "BUCH.TIN.~ZW", "BUCH.TRE.~ZI", "BUCH.TIN.~ZI"}) {
      fs::remove(name);
    }
  }
}

// Links planted at the copies' names are neither read nor written through,
// and copies another running program holds are neither offered nor
// written over: both are reported.
TEST_F(ProjectRecoveryTest, NamesHoldingNoCopiesToTakeAreReportedAndLeftAlone) {
  struct Case {
    const char* what;
    bool link;  // else copies held by another program
    std::string message;
  };
  const Case cases[] = {
      {"links", true,
       "Sicherungskopie BUCH.TRE.~ZW ist keine eigene Datei und bleibt unber\x81hrt"},
      {"copies in use", false,
       "Sicherungskopie BUCH.TRE.~ZW wird von einem anderen Programm benutzt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int other = -1;
    if (c.link) {
      fs::create_symlink("x.dat", "BUCH.TRE.~ZW");
      fs::create_symlink("victim.txt", "BUCH.TIN.~ZW");
      std::ofstream("victim.txt") << "alt";
    } else {
      PlantCopies({"Fremd"});
      other = open("BUCH.TRE.~ZW", O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    }
    const std::string tin = ReadBytes("BUCH.TIN.~ZW");
    shown_.clear();
    Then(" ");
    Then("\x1B");
    LoadAtStart(workshop_, {"buch"});
    EXPECT_TRUE(Shown(c.message));
    EXPECT_FALSE(Shown(kRecoveryFinding));
    ASSERT_TRUE(workshop_.projectLoaded);
    EXPECT_EQ(Headings(), (Headings_{"Eins"}));
    AddTopic("Neu");
    KeepProjectRecovery();
    EXPECT_FALSE(fs::exists("x.dat"));
    EXPECT_EQ(ReadBytes("BUCH.TIN.~ZW"), tin);
    if (!c.link) {
      EXPECT_EQ(HeadingsIn("BUCH.TRE.~ZW", "BUCH.TIN.~ZW"), (Headings_{"Fremd"}));
    }
    workshop_.projectSaved = false;
    DiscardProjectRecovery();
    EXPECT_EQ(fs::is_symlink("BUCH.TRE.~ZW"), c.link);
    EXPECT_TRUE(fs::exists("BUCH.TIN.~ZW"));
    DropProjectTree();
    workshop_.projectLoaded = false;
    if (other >= 0) close(other);
    for (const char* name : {"BUCH.TRE.~ZW", "BUCH.TIN.~ZW", "BUCH.TRE.~ZI", "BUCH.TIN.~ZI"}) {
      fs::remove(name);
    }
  }
}

// A start offers the recovery copies of the texts of the project it opens
// at once, each by its name: J opens the text with the copy, N lets it go.
TEST_F(ProjectRecoveryTest, CopiesOfTheTextsAreOfferedByNameInTreeOrder) {
  testproject::WriteProject("BUCH", {{1, "Eins", "KAP.TXT"},
                                     {2, "Noch einmal", "KAP.TXT"},
                                     {1, "Zwei", "ZWEI.TXT"},
                                     {1, "Bild", "BILD.DOC"},
                                     {1, "Ohne Kopie", "DREI.TXT"}});
  for (const char* name : {"KAP.TXT", "ZWEI.TXT", "BILD.DOC", "DREI.TXT"})
    std::ofstream(name, std::ios::binary) << "alt";
  PlantCopy("KAP.TXT", "gerettet");
  PlantCopy("ZWEI.TXT", "verworfen");
  PlantCopy("BILD.DOC", "fremd");
  // An external editor opens this extension: its copy is not the built-in
  // editor's to offer.
  EditorTable.entries[EditorTable.count++] = {"DOC", "/bin/true"};

  Then("J");     // Text KAP.TXT: taken, the editor opens with it
  Then("\x1B");  // the editor
  Then("J");     // " Speichern (J/N)?"
  Then("n");     // Text ZWEI.TXT: let go
  Then("\x1B");  // the tree view
  LoadAtStart(workshop_, {"buch"});
  EXPECT_TRUE(Shown(RecoveryFindingLine("Text KAP.TXT")));
  EXPECT_TRUE(Shown(RecoveryFindingLine("Text ZWEI.TXT")));
  EXPECT_FALSE(Shown("BILD.DOC"));
  EXPECT_TRUE(Shown(" KAP.TXT ")) << "the editor's title";
  EXPECT_TRUE(Shown("gerettet"));
  EXPECT_EQ(ReadBytes("KAP.TXT"), "gerettet");
  EXPECT_FALSE(fs::exists("KAP.TXT.~ZW"));
  EXPECT_EQ(ReadBytes("ZWEI.TXT"), "alt");
  EXPECT_FALSE(fs::exists("ZWEI.TXT.~ZW"));
  EXPECT_EQ(ReadBytes("BILD.DOC.~ZW"), "fremd");
  ClearExternalTables();
}

}  // namespace
