// The workshop's snapshots: at a save, before global formatting (and undone
// from there), none when switched off, a failure said once.
#include "zweig/project_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "tests/support/headless_session.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"
#include "zweig/version_list.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ProjectHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    SetHeadlessStarvedHandler([this]() -> uint8_t {
      messages_.push_back(ScreenRow(12) + ScreenRow(13));
      if (messages_.size() > 20) std::abort();
      return 27;
    });
    workshop_.menus = BuildMenus();
    ApplyMenuColors(workshop_.menus);
    DrawDesktop();
    ResetExtraSettings();
    Extras.versions = true;
    HeadlessPushKeys("buch\r");
    DispatchCommand(workshop_, "DA");
    TopicRecord topic = NewTopicRecord("Kapitel");
    SetTopicFileName(topic, "KAP.TXT");
    EXPECT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &topic, sizeof topic));
    std::ofstream("KAP.TXT", std::ios::binary) << "Die   Biene\r\n";
  }
  void TearDown() override {
    if (ProjectTree != nullptr) DropProjectTree();
    ResetExtraSettings();
    CloseDesktop();
    workshop_.menus = ZweigMenus{};
    EndHeadlessSession();
  }
  std::vector<versions::SnapshotInfo> Snapshots() {
    versions::History h;
    std::vector<versions::SnapshotInfo> list;
    if (versions::History::Open(OpenProjectPlace(), false, h) == versions::HistoryStatus::Ok) {
      EXPECT_EQ(h.List(list), versions::HistoryStatus::Ok);
    }
    return list;
  }
  ScratchFolder folder_{"zw_history"};
  std::vector<std::string> messages_;
  Workshop workshop_;
};

TEST_F(ProjectHistoryTest, SaveTakesASnapshotAndGlobalFormattingCanBeUndone) {
  DispatchCommand(workshop_, "DS");
  DispatchCommand(workshop_, "DS");  // nothing changed: no second one
  ASSERT_EQ(Snapshots().size(), 1u);
  EXPECT_EQ(Snapshots()[0].name, "gespeichert");

  // The records change in memory before the texts do: the snapshot holds
  // the tree as it was.
  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "AF");
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(Read("KAP.TXT"), "Die Biene \r\n");
  const std::vector<versions::SnapshotInfo> list = Snapshots();
  ASSERT_EQ(list.size(), 1u) << "the save's snapshot already held the present";

  versions::RestoreResult r = RestoreTextsOf(list[0].id, {"KAP.TXT"});
  ASSERT_TRUE(r.Done()) << r.detail;
  EXPECT_EQ(Read("KAP.TXT"), "Die   Biene\r\n");
  ASSERT_EQ(Snapshots().size(), 2u);
  EXPECT_EQ(Snapshots()[0].name, versions::kBeforeRestoreName);
}

TEST_F(ProjectHistoryTest, NoSnapshotsWhenSwitchedOff) {
  Extras.versions = false;
  DispatchCommand(workshop_, "DS");
  HeadlessPushKeys("j");
  DispatchCommand(workshop_, "AF");
  EXPECT_FALSE(std::filesystem::exists("BUCH.VERSIONEN"));
}

TEST_F(ProjectHistoryTest, FailureIsSaidOnceUntilASnapshotWorks) {
  std::ofstream("BUCH.VERSIONEN") << "kein Archiv";
  DispatchCommand(workshop_, "DS");
  DispatchCommand(workshop_, "DS");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(kHistoryDamagedMessage), std::string::npos);
  EXPECT_TRUE(workshop_.projectSaved) << "the save itself worked";

  // The command that changes many texts asks before it goes on unsaved.
  messages_.clear();
  HeadlessPushKeys("n");
  DispatchCommand(workshop_, "AF");
  EXPECT_EQ(Read("KAP.TXT"), "Die   Biene\r\n");
}

// A lock file that may be another program's is left, and the user is told
// what blocks: in a box, then on the status line at each save it stops.
TEST_F(ProjectHistoryTest, LockFileThatBlocksTheHistoryIsNamed) {
  DispatchCommand(workshop_, "DS");
  const char* lockFile = "BUCH.VERSIONEN/refs/heads/versionen.lock";
  std::ofstream(lockFile) << "";
  for (const char* text : {"Die Biene summt\r\n", "Die Biene fliegt\r\n"}) {
    std::ofstream("KAP.TXT", std::ios::binary) << text;
    DispatchCommand(workshop_, "DS");
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Versionen gesperrt durch BUCH.VERSIONEN/refs/heads/versionen.lock"),
            std::string::npos)
      << messages_[0];
  ShowStatus(nullptr, "");
  EXPECT_NE(ScreenRow(25).find("Versionen gesperrt durch BUCH.VERSIONEN/refs"), std::string::npos)
      << ScreenRow(25);
  EXPECT_TRUE(std::filesystem::exists(lockFile));
  EXPECT_EQ(Snapshots().size(), 1u);

  std::filesystem::remove(lockFile);
  DispatchCommand(workshop_, "DS");
  EXPECT_EQ(Snapshots().size(), 2u);
}

// The row of the screen that shows text, 0 when none does.
int RowShowing(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (ScreenRow(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

TEST_F(ProjectHistoryTest, ListCompareAndRestoreAText) {
  DispatchCommand(workshop_, "DS");
  std::ofstream("KAP.TXT", std::ios::binary) << "Die Biene summt\r\n";
  HeadlessPushKeys("Fassung 2\r");
  AskNamedSnapshot();
  ASSERT_EQ(Snapshots().size(), 2u);

  SetHeadlessStarvedHandler(nullptr);
  // The status line as the tree view leaves it, its key hint included.
  StatusExtras hint;
  hint.hint = {"F1 Hilfe"};
  ShowStatus(nullptr, "", hint);
  IdleSteps steps;
  steps.Add(
      [] {
        EXPECT_EQ(ScreenRow(25).find("F1 Hilfe"), std::string::npos) << "the tree view's hint";
        // Newest first, with how many texts differ from now.
        const int named = RowShowing("Fassung 2");
        const int saved = RowShowing("(gespeichert)");
        ASSERT_GT(named, 0);
        EXPECT_EQ(saved, named + 1);
        EXPECT_NE(ScreenRow(named).find("wie jetzt"), std::string::npos);
        EXPECT_NE(ScreenRow(saved).find("1 Text "), std::string::npos);
        EXPECT_GT(RowShowing(kVersionListTitle), 0);
        HeadlessPushKey(KeyDown);
      },
      "");
  steps.Add({}, "\r");
  steps.Add([] { EXPECT_GT(RowShowing("KAP.TXT       ge\x84ndert"), 0); }, "\r");
  steps.Add(
      [] {
        // The changes: taken out and put in, each in its colour.
        const int out = RowShowing("- Die   Biene");
        const int in = RowShowing("+ Die Biene summt");
        ASSERT_GT(out, 0);
        ASSERT_EQ(in, out + 1);
        EXPECT_EQ(PeekAttr(2, out), Colors.message);
        EXPECT_EQ(PeekAttr(2, in), Colors.menuHot);
      },
      "\x1b");
  steps.Add({}, "t");
  steps.Add([] { EXPECT_GT(RowShowing("Text KAP.TXT auf diesen Stand"), 0); }, "j");
  steps.Add([] { EXPECT_GT(RowShowing("Keine Unterschiede"), 0); }, "x");
  // The present was held by the named snapshot already: no new one, and
  // that one now differs in the text put back.
  steps.Add(
      [] {
        EXPECT_EQ(RowShowing("(vor Wiederherstellen)"), 0);
        EXPECT_NE(ScreenRow(RowShowing("Fassung 2")).find("1 Text "), std::string::npos);
      },
      "\x1b");
  steps.Install();
  ShowVersionList();
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(Read("KAP.TXT"), "Die   Biene\r\n");
}

// Another program saved the project since: the restore asks first, as a
// save would, and N leaves that program's tree as it is.
TEST_F(ProjectHistoryTest, RestoreOverATreeChangedByAnotherProgramAsks) {
  DispatchCommand(workshop_, "DS");
  SetTopicHeading(AsTopic(ProjectTree->root->firstChild->data), "Umbenannt");
  DispatchCommand(workshop_, "DS");
  {
    // The other program writes a tree of its own over the pair.
    TreeStoreHandle other = TreeCreate();
    TopicRecord topic = NewTopicRecord("Fremd");
    ASSERT_TRUE(TreeAdd(other.get(), other->root, true, &topic, sizeof topic));
    ASSERT_TRUE(SaveTopics(other.get(), "FREMD", other->root->firstChild));
    for (const char* ext : {".TRE", ".TIN"}) {
      std::ofstream(std::string("BUCH") + ext, std::ios::binary)
          << Read(std::string("FREMD") + ext);
    }
  }
  const std::string theirs = Read("BUCH.TRE");
  SetHeadlessStarvedHandler(nullptr);
  IdleSteps steps;
  steps.Add([] { HeadlessPushKey(KeyDown); }, "p");  // the older snapshot
  steps.Add({}, "j");
  steps.Add([] { EXPECT_GT(RowShowing("von einem anderen Programm"), 0); }, "n");
  steps.Add({}, "\x1b");
  steps.Install();
  ShowVersionList();
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(Read("BUCH.TRE"), theirs);
}

// K in the list without a copy set says so instead of doing nothing.
TEST_F(ProjectHistoryTest, CopyKeyWithoutACopySetSaysSo) {
  DispatchCommand(workshop_, "DS");
  SetHeadlessStarvedHandler(nullptr);
  IdleSteps steps;
  steps.Add({}, "k");
  steps.Add([] { EXPECT_NE(ScreenRow(25).find("Versionen-Kopie"), std::string::npos); }, "\x1b");
  steps.Install();
  ShowVersionList();
  EXPECT_TRUE(steps.Done());
}

TEST_F(ProjectHistoryTest, RestoreTheProjectLoadsItsTreeAgain) {
  DispatchCommand(workshop_, "DS");
  SetTopicHeading(AsTopic(ProjectTree->root->firstChild->data), "Umbenannt");
  std::ofstream("KAP.TXT", std::ios::binary) << "anders\r\n";
  SetHeadlessStarvedHandler(nullptr);
  IdleSteps steps;
  steps.Add([] { EXPECT_GT(RowShowing("1 Text + Baum"), 0); }, "p");
  steps.Add([] { EXPECT_GT(RowShowing("Ganzes Projekt auf diesen Stand"), 0); }, "j");
  steps.Add({}, "\x1b");
  steps.Install();
  ShowVersionList();
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(TopicHeading(AsTopic(ProjectTree->root->firstChild->data)), "Kapitel");
  EXPECT_EQ(Read("KAP.TXT"), "Die   Biene\r\n");
  // The present before it is the newest snapshot, so the restore can be undone.
  ASSERT_EQ(Snapshots().size(), 2u);
  EXPECT_EQ(Snapshots()[0].name, versions::kBeforeRestoreName);
}

TEST(VersionLine, DateDifferencesAndName) {
  versions::SnapshotInfo s;
  s.time = 1'800'000'000;  // 15.01.2027 08:00 UTC
  s.offset = 60;
  s.name = "gespeichert";
  struct Case {
    int texts;
    bool tree, named;
    std::string line;
  } cases[] = {
      {0, false, false, "15.01.2027 09:00  wie jetzt        (gespeichert)"},
      {1, false, true, "15.01.2027 09:00  1 Text           gespeichert"},
      {3, true, false, "15.01.2027 09:00  3 Texte + Baum   (gespeichert)"},
      {0, true, false, "15.01.2027 09:00  Baum             (gespeichert)"},
      {-1, false, false, "15.01.2027 09:00  unlesbar         (gespeichert)"},
  };
  for (const Case& c : cases) {
    s.named = c.named;
    EXPECT_EQ(VersionLineText(s, {c.texts, c.tree}), c.line);
  }
}

}  // namespace
