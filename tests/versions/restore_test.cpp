// Restores that cannot put every file in place write none of them: a
// folder or a read-only file at a text's name, or a read-only tree, stops
// the restore before its first file, and the project stays as it was.
#include "common/versions/restore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/versions/history.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace fs = std::filesystem;
using namespace versions;
using testproject::ReadBytes;
using testproject::WriteBytes;

namespace {

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = FastScratchBase() + "/zw-restore-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    place_ = ProjectPlace{dir_.string() + "/", "BUCH"};
    for (const char* name : {"KAP1.TXT", "KAP2.TXT", "KAP3.TXT"}) {
      WriteBytes(dir_ / name, std::string("alt ") + name);
    }
    testproject::WriteProject(
        place_.folder + "BUCH",
        {{1, "Anfang", "KAP1.TXT"}, {1, "Mitte", "KAP2.TXT"}, {1, "Ende", "KAP3.TXT"}});
    InvalidateNameCache();
    ASSERT_EQ(History::Open(place_, true, history_), HistoryStatus::Ok);
    ProjectState state;
    ASSERT_TRUE(StateOnDisk(place_, state));
    SnapshotResult s = history_.Take(state, SnapshotKind::Saved, "gespeichert");
    ASSERT_TRUE(s.Holds());
    old_ = s.id;
    // The present: every text and the tree changed since.
    for (const char* name : {"KAP1.TXT", "KAP2.TXT", "KAP3.TXT"}) {
      WriteBytes(dir_ / name, std::string("neu ") + name);
    }
    testproject::WriteProject(place_.folder + "BUCH", {{1, "Anfang", "KAP1.TXT"},
                                                       {1, "Mitte", "KAP2.TXT"},
                                                       {1, "Ende", "KAP3.TXT"},
                                                       {1, "Nachtrag", ""}});
    InvalidateNameCache();
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }

  ProjectState Present() {
    ProjectState state;
    EXPECT_TRUE(StateOnDisk(place_, state));
    return state;
  }

  fs::path dir_;
  ProjectPlace place_;
  History history_;
  std::string old_;
};

TEST_F(RestoreTest, ANameThatCannotBeWrittenStopsTheRestoreBeforeItsFirstFile) {
  struct Case {
    const char* what;
    const char* blocked;  // the file that cannot be replaced
    bool folder;          // a folder at its name, else the file read-only
    bool whole;           // the whole project, else the three texts
  };
  const Case cases[] = {
      {"a folder at a text's name, whole project", "KAP2.TXT", true, true},
      {"a read-only text, whole project", "KAP3.TXT", false, true},
      {"a read-only tree, whole project", "BUCH.TRE", false, true},
      {"a folder at a text's name, texts", "KAP2.TXT", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path blocked = dir_ / c.blocked;
    const std::string before = c.folder ? std::string() : ReadBytes(blocked);
    if (c.folder) {
      fs::remove(blocked);
      fs::create_directory(blocked);
    } else {
      fs::permissions(blocked, fs::perms::owner_read | fs::perms::group_read);
    }
    InvalidateNameCache();
    const std::string tree = ReadBytes(dir_ / "BUCH.TRE");
    const std::string backup = ReadBytes(dir_ / "BUCH.TRB");
    const RestoreResult r =
        c.whole ? RestoreProject(history_, Present(), old_)
                : RestoreTexts(history_, Present(), old_, {"KAP1.TXT", "KAP2.TXT", "KAP3.TXT"});
    EXPECT_FALSE(r.Done());
    EXPECT_EQ(r.written, 0u);
    EXPECT_EQ(ReadBytes(dir_ / "KAP1.TXT"), "neu KAP1.TXT") << "a text before the blocked one";
    if (std::string(c.blocked) != "KAP3.TXT") {
      EXPECT_EQ(ReadBytes(dir_ / "KAP3.TXT"), "neu KAP3.TXT");
    }
    EXPECT_EQ(ReadBytes(dir_ / "BUCH.TRE"), tree);
    EXPECT_EQ(ReadBytes(dir_ / "BUCH.TRB"), backup);
    // Put back for the next case.
    if (c.folder) {
      fs::remove(blocked);
      WriteBytes(blocked, std::string("neu ") + c.blocked);
    } else {
      fs::permissions(blocked, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ReadBytes(blocked), before);
    }
    InvalidateNameCache();
  }
  // With the way free, the same restore puts everything back.
  const RestoreResult r = RestoreProject(history_, Present(), old_);
  EXPECT_TRUE(r.Done()) << r.detail;
  EXPECT_EQ(ReadBytes(dir_ / "KAP2.TXT"), "alt KAP2.TXT");
}

}  // namespace
