// The workshop's snapshots: at a save, before global formatting (and undone
// from there), none when switched off, a failure said once.
#include "zweig/project_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "tests/support/headless_session.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"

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

}  // namespace
