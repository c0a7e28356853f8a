// The history folder beside the project: a link to a folder elsewhere (a
// history moved to another disk) is used as that folder; a dangling link or
// one to a file is reported as damaged and nothing is made through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/host/files.h"
#include "common/versions/history.h"
#include "common/versions/restore.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace fs = std::filesystem;
using namespace versions;

namespace {

// A project of one text in a scratch folder; history: where its history
// folder goes.
class HistoryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = FastScratchBase() + "/zw-history-folder-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root = templ;
    dir = root / "projekt";
    fs::create_directory(dir);
    testproject::WriteBytes(dir / "KAP1.TXT", "Eins\r\n");
    testproject::WriteProject((dir / "BUCH").string(), {{1, "Anfang", "KAP1.TXT"}});
    InvalidateNameCache();
    place = ProjectPlace{dir.string() + "/", "BUCH"};
    history = dir / "BUCH.VERSIONEN";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, dir, history;
  ProjectPlace place;
};

TEST_F(HistoryFolder, ALinkToAFolderIsUsedAndNothingIsMadeThroughOtherLinks) {
  struct Case {
    const char* what;
    fs::path target;  // what the link names
    bool folder;      // make the target a folder; else a file, or nothing
    bool file;
  };
  const Case cases[] = {
      {"a folder elsewhere", root / "stick" / "buch.git", true, false},
      {"a dangling link", root / "fehlt" / "buch.git", false, false},
      {"a file", root / "datei", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder) {
      // A history of the project, moved to another disk.
      History made;
      ASSERT_EQ(History::Open(place, true, made), HistoryStatus::Ok);
      made = History();
      fs::create_directories(c.target.parent_path());
      fs::rename(history, c.target);
    }
    if (c.file) testproject::WriteBytes(c.target, "kein Archiv");
    fs::create_symlink(c.target, history);
    InvalidateNameCache();
    History h;
    const HistoryStatus opened = History::Open(place, true, h);
    if (c.folder) {
      ASSERT_EQ(opened, HistoryStatus::Ok);
      ProjectState state;
      ASSERT_TRUE(StateOnDisk(place, state));
      EXPECT_TRUE(h.Take(state, SnapshotKind::Saved, "gespeichert").Holds());
      EXPECT_TRUE(fs::is_symlink(history));
      EXPECT_TRUE(fs::exists(c.target / "HEAD"));
      History again;
      ASSERT_EQ(History::Open(place, false, again), HistoryStatus::Ok);
      std::vector<SnapshotInfo> list;
      ASSERT_EQ(again.List(list), HistoryStatus::Ok);
      EXPECT_EQ(list.size(), 1u);
    } else {
      EXPECT_EQ(opened, HistoryStatus::Damaged);
      EXPECT_FALSE(fs::is_directory(c.target));
      EXPECT_FALSE(fs::exists(root / "fehlt"));
    }
    fs::remove(history);
  }
}

// Links planted among the history's own files (a history that came from
// elsewhere) are never written through: the note of the files read and the
// scratch files of a restore of the whole project.
TEST_F(HistoryFolder, LinksAtItsOwnFilesAreNotWrittenThrough) {
  History h;
  ASSERT_EQ(History::Open(place, true, h), HistoryStatus::Ok);
  ProjectState state;
  ASSERT_TRUE(StateOnDisk(place, state));
  const SnapshotResult first = h.Take(state, SnapshotKind::Saved, "gespeichert");
  ASSERT_TRUE(first.Holds());
  const char* planted[] = {"zweigwerk-stand", "wiederherstellen.tre", "wiederherstellen.tin"};
  for (const char* name : planted) {
    testproject::WriteBytes(root / name, "wertvoll");
    fs::remove(history / name);
    fs::create_symlink(root / name, history / name);
  }
  testproject::WriteBytes(dir / "KAP1.TXT", "Eins, anders\r\n");
  InvalidateNameCache();
  ASSERT_TRUE(StateOnDisk(place, state));
  ASSERT_TRUE(h.Take(state, SnapshotKind::Saved, "gespeichert").Holds());
  const RestoreResult r = RestoreProject(h, state, first.id);
  EXPECT_TRUE(r.Done()) << r.detail;
  EXPECT_EQ(testproject::ReadBytes(dir / "KAP1.TXT"), "Eins\r\n");
  for (const char* name : planted) {
    EXPECT_EQ(testproject::ReadBytes(root / name), "wertvoll") << name;
  }
}

}  // namespace
