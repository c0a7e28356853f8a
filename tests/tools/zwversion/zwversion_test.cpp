// zwversion: a project restored from its history, pushed to a bare
// repository, into an empty folder; the list; wrong calls and a damaged
// history restore nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/host/files.h"
#include "common/versions/history.h"
#include "common/versions/history_copy.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace fs = std::filesystem;
using namespace versions;
using testproject::ReadBytes;
using testproject::RunProgram;
using testproject::WriteBytes;

namespace {

// Each test starts with a project and a history of two snapshots, which the tests rely on: number
// 1, named "Entwurf", holds KAP1.TXT as "Eins", and number 2, the newest, holds it as "Eins, neu".
// The program runs with root_ as its folder, so its arguments are paths relative to root_.
class ZwVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp puts the chosen name in place of the X's, so it needs a writable string, and root_
    // can be set only afterwards.
    std::string templ = FastScratchBase() + "/zw-version-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    project_ = root_ / "projekt";
    fs::create_directory(project_);
    WriteBytes(project_ / "KAP1.TXT", "Eins\r\n");
    // On disk the file is Kap2.txt while the project links KAP2.TXT. Taking a snapshot must match
    // the two regardless of case, and a restore must bring back the spelling on disk.
    WriteBytes(project_ / "Kap2.txt", "Zwei\r\n");
    testproject::WriteProject((project_ / "BUCH").string(),
                              {{1, "Anfang", "KAP1.TXT"}, {1, "Ende", "KAP2.TXT"}});
    InvalidateNameCache();
    place_ = ProjectPlace{project_.string() + "/", "BUCH"};
    // This fresh folder has no history yet, so true is passed here; the test that opens a restored
    // history passes false.
    ASSERT_EQ(History::Open(place_, true, history_), HistoryStatus::Ok);
    // The order matters: the text changes between the two snapshots, so KAP1.TXT shows which one a
    // restore took.
    Take("Entwurf", SnapshotKind::Named);
    WriteBytes(project_ / "KAP1.TXT", "Eins, neu\r\n");
    Take("gespeichert", SnapshotKind::Saved);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Takes the files as they are on disk at this moment, so a test must write its changes first. A
  // failed ASSERT leaves only this helper, but GoogleTest then skips the test body if the call
  // came from SetUp.
  void Take(const char* name, SnapshotKind kind) {
    ProjectState state;
    ASSERT_TRUE(StateOnDisk(place_, state));
    ASSERT_TRUE(history_.Take(state, kind, name).Holds());
  }

  fs::path root_, project_;
  ProjectPlace place_;
  History history_;
};

TEST_F(ZwVersionTest, RestoresFromACopyIntoAnEmptyFolder) {
  const std::string copy = (root_ / "stick" / "buch.git").string();
  // Only the parent folder is made here; buch.git itself comes from PushHistory.
  fs::create_directory(root_ / "stick");
  CopyResult pushed = PushHistory(history_, copy);
  ASSERT_TRUE(pushed.ok) << pushed.note;

  std::string out;
  // The number of arguments picks the action: the source alone lists its snapshots, a second
  // argument is the target folder, a third picks the snapshot.
  EXPECT_EQ(RunProgram(root_, "zwversion", "stick/buch.git", out), 0) << out;
  EXPECT_NE(out.find("1  "), std::string::npos);
  EXPECT_NE(out.find("2  "), std::string::npos);
  EXPECT_NE(out.find("Entwurf"), std::string::npos);

  // The newest snapshot by default; the named one by its name.
  ASSERT_EQ(RunProgram(root_, "zwversion", "stick/buch.git neu", out), 0) << out;
  EXPECT_EQ(ReadBytes(root_ / "neu" / "KAP1.TXT"), "Eins, neu\r\n");
  // Read by its exact name, so this also fails if the restore writes KAP2.TXT instead of the
  // spelling on disk.
  EXPECT_EQ(ReadBytes(root_ / "neu" / "Kap2.txt"), "Zwei\r\n");
  EXPECT_EQ(ReadBytes(root_ / "neu" / "BUCH.TRE"), ReadBytes(project_ / "BUCH.TRE"));
  EXPECT_EQ(ReadBytes(root_ / "neu" / "BUCH.TIN"), ReadBytes(project_ / "BUCH.TIN"));
  ASSERT_EQ(RunProgram(root_, "zwversion", "stick/buch.git alt Entwurf", out), 0) << out;
  EXPECT_EQ(ReadBytes(root_ / "alt" / "KAP1.TXT"), "Eins\r\n");
  // The history came along: the workshop goes on with it there.
  History there;
  ASSERT_EQ(History::Open(ProjectPlace{(root_ / "alt").string() + "/", "BUCH"}, false, there),
            HistoryStatus::Ok);
  std::vector<SnapshotInfo> list;
  ASSERT_EQ(there.List(list), HistoryStatus::Ok);
  // Both snapshots are there although the older one was restored: the whole history is copied, not
  // just the part up to "Entwurf".
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(ZwVersionTest, WrongCallsAndFoldersInTheWay) {
  std::string out;
  EXPECT_EQ(RunProgram(root_, "zwversion", "", out), 1);
  EXPECT_NE(out.find("Aufruf: ZWVERSION"), std::string::npos);
  EXPECT_EQ(RunProgram(root_, "zwversion", "a b c d", out), 1);
  EXPECT_EQ(RunProgram(root_, "zwversion", "fehlt.git ziel", out), 1);
  EXPECT_NE(out.find("Fehler:"), std::string::npos);
  // A folder with anything in it is no target.
  fs::create_directory(root_ / "voll");
  // KAP1.TXT is also a name in the snapshot, so a restore that went ahead would replace "Meins".
  WriteBytes(root_ / "voll" / "KAP1.TXT", "Meins\r\n");
  EXPECT_EQ(RunProgram(root_, "zwversion", "projekt/BUCH.VERSIONEN voll", out), 1);
  EXPECT_EQ(ReadBytes(root_ / "voll" / "KAP1.TXT"), "Meins\r\n");
  // The history has two snapshots and none is named "9", so the argument fits neither a number nor
  // a name.
  EXPECT_EQ(RunProgram(root_, "zwversion", "projekt/BUCH.VERSIONEN leer 9", out), 1);
  EXPECT_NE(out.find("Diesen Stand gibt es nicht"), std::string::npos);
  // A folder made for a restore that brought nothing goes again.
  EXPECT_FALSE(fs::exists(root_ / "leer"));
  EXPECT_EQ(
      RunProgram(root_, "zwversion", "file://" + (root_ / "fehlt.git").string() + " weg", out), 1);
  EXPECT_FALSE(fs::exists(root_ / "weg"));
}

TEST_F(ZwVersionTest, DamagedObjectRestoresNothing) {
  std::string out;
  std::string blob;
  {
    // The stored KAP2.TXT, damaged in the history.
    git_repository* repo = history_.Repo();
    git_object* obj = nullptr;
    // Means the entry Kap2.txt in the tree at the tip of versionen. Git compares names exactly, so
    // the spelling on disk is needed.
    ASSERT_EQ(git_revparse_single(&obj, repo, "versionen:Kap2.txt"), 0);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, git_object_id(obj));
    git_object_free(obj);
    blob = hex;
  }
  // Git keeps a loose object under its hex id: the first two digits name the folder, the other 38
  // the file.
  const fs::path object =
      project_ / "BUCH.VERSIONEN" / "objects" / blob.substr(0, 2) / blob.substr(2);
  // Git writes its objects read-only; without this the damaged bytes could not be written back as
  // an ordinary user.
  fs::permissions(object, fs::perms::owner_all);
  std::string bytes = ReadBytes(object);
  // Flips four bits of the middle byte, so the content surely changes while the length stays the
  // same.
  bytes[bytes.size() / 2] ^= 0x55;
  WriteBytes(object, bytes);
  EXPECT_EQ(RunProgram(root_, "zwversion", "projekt/BUCH.VERSIONEN ziel", out), 1) << out;
  // KAP1.TXT and BUCH.TRE are undamaged in the history, yet they must not appear either: a restore
  // brings all files or none.
  EXPECT_FALSE(fs::exists(root_ / "ziel" / "KAP1.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "ziel" / "BUCH.TRE"));
}

// A history made by hand whose snapshot names files beside or below the
// folder ("../AUSSEN.TXT", "UNTER/X.TXT"): nothing is written anywhere.
TEST_F(ZwVersionTest, NamesLeadingOutOfTheFolderRestoreNothing) {
  // The repository belongs to history_, so it is not freed here, unlike the objects made in the
  // loop.
  git_repository* repo = history_.Repo();
  fs::create_directory(root_ / "ziel");
  git_oid blob;
  ASSERT_EQ(git_blob_create_from_buffer(&blob, repo, "fremd", 5), 0);
  // The real project files go into the snapshot, so that the foreign name is the only thing wrong
  // with it.
  const std::string project = ReadBytes(project_ / "BUCH.TRE");
  const std::string levels = ReadBytes(project_ / "BUCH.TIN");
  git_oid tre, tin;
  ASSERT_EQ(git_blob_create_from_buffer(&tre, repo, project.data(), project.size()), 0);
  ASSERT_EQ(git_blob_create_from_buffer(&tin, repo, levels.data(), levels.size()), 0);
  for (const char* outside : {"../AUSSEN.TXT", "UNTER/X.TXT", ".."}) {
    SCOPED_TRACE(outside);
    // The tree object as bytes: git's own writers refuse such a name.
    std::string raw;
    const std::pair<std::string, const git_oid*> entries[] = {
        {outside, &blob}, {"BUCH.TIN", &tin}, {"BUCH.TRE", &tre}};
    for (const auto& [name, id] : entries) {
      // A tree entry is the mode, a blank, the name, a zero byte and the raw id. The zero is added
      // as a string of length one, because the literal "\0" would add nothing.
      raw += "100644 " + name + std::string(1, '\0');
      raw.append(reinterpret_cast<const char*>(id->id), GIT_OID_RAWSZ);
    }
    git_odb* odb = nullptr;
    ASSERT_EQ(git_repository_odb(&odb, repo), 0);
    git_oid treeId;
    ASSERT_EQ(git_odb_write(&treeId, odb, raw.data(), raw.size(), GIT_OBJECT_TREE), 0);
    git_odb_free(odb);
    git_tree* made = nullptr;
    ASSERT_EQ(git_tree_lookup(&made, repo, &treeId), 0);
    git_signature* who = nullptr;
    ASSERT_EQ(git_signature_now(&who, "X", "x@x"), 0);
    git_oid commit;
    ASSERT_EQ(
        git_commit_create(&commit, repo, nullptr, who, who, nullptr, "boese", made, 0, nullptr), 0);
    git_reference* ref = nullptr;
    // The 1 forces the existing branch over to the new commit, so each round's snapshot becomes
    // the newest, the one restored by default.
    ASSERT_EQ(git_reference_create(&ref, repo, "refs/heads/versionen", &commit, 1, "boese"), 0);
    git_reference_free(ref);
    git_signature_free(who);
    git_tree_free(made);

    std::string out;
    EXPECT_EQ(RunProgram(root_, "zwversion", "projekt/BUCH.VERSIONEN ziel/sub", out), 1) << out;
    EXPECT_NE(out.find("besch"), std::string::npos) << out;
    // Seen from the target ziel/sub, "../AUSSEN.TXT" would land here in ziel, still inside the
    // test's own folder.
    EXPECT_FALSE(fs::exists(root_ / "ziel" / "AUSSEN.TXT"));
    EXPECT_FALSE(fs::exists(root_ / "ziel" / "sub" / "UNTER"));
    EXPECT_FALSE(fs::exists(root_ / "ziel" / "sub" / "BUCH.TRE"));
    fs::remove_all(root_ / "ziel" / "sub");
  }
}

}  // namespace
