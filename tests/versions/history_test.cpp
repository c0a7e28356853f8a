// The history of a project: snapshots taken, listed, compared and restored
// from, thinned, copied to another repository and back; read by git itself.
#include "common/versions/history.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/versions/history_copy.h"
#include "common/versions/history_lock.h"
#include "common/versions/restore.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace fs = std::filesystem;
using namespace versions;
using testproject::ReadBytes;
using testproject::WriteBytes;

namespace {

// What a shell command prints, and its exit status.
int Shell(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = FastScratchBase() + "/zw-history-XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    dir_ = root_ / "projekt";
    fs::create_directory(dir_);
    place_.folder = dir_.string() + "/";
    place_.name = "BUCH";
    WriteTexts({{"KAP1.TXT", "Eins\r\n"}, {"KAP2.TXT", "Zwei\r\n"}, {"KAP3.TXT", "Drei\r\n"}});
    testproject::WriteProject(
        place_.folder + "BUCH",
        {{1, "Anfang", "KAP1.TXT"}, {2, "Mitte", "KAP2.TXT"}, {1, "Ende", "KAP3.TXT"}});
    InvalidateNameCache();
  }
  void TearDown() override {
    chmod(dir_.c_str(), 0755);
    fs::remove_all(root_);
  }

  void WriteTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    for (const auto& [name, bytes] : texts) WriteBytes(dir_ / name, bytes);
    InvalidateNameCache();
  }

  ProjectState Present() {
    ProjectState state;
    EXPECT_TRUE(StateOnDisk(place_, state));
    return state;
  }

  History Opened(bool create = true) {
    History h;
    std::string detail;
    EXPECT_EQ(History::Open(place_, create, h, &detail), HistoryStatus::Ok) << detail;
    return h;
  }

  std::string Git(const std::string& args) {
    std::string out;
    EXPECT_EQ(Shell("git -C '" + (dir_ / "BUCH.VERSIONEN").string() + "' " + args, out), 0) << out;
    return out;
  }

  fs::path root_, dir_;
  ProjectPlace place_;
};

TEST_F(HistoryTest, SnapshotsAreCommitsThatGitReads) {
  History h = Opened();
  SnapshotResult first = h.Take(Present(), SnapshotKind::Saved, "gespeichert");
  ASSERT_EQ(first.status, HistoryStatus::Ok) << first.detail;
  // Nothing changed: no second snapshot, the first one holds the present.
  SnapshotResult again = h.Take(Present(), SnapshotKind::Saved, "gespeichert");
  EXPECT_EQ(again.status, HistoryStatus::Unchanged);
  EXPECT_EQ(again.id, first.id);

  WriteTexts({{"KAP2.TXT", "Zwei, neu\r\n"}});
  SnapshotResult second = h.Take(Present(), SnapshotKind::Saved, "gespeichert");
  ASSERT_EQ(second.status, HistoryStatus::Ok);
  SnapshotResult named = h.Take(Present(), SnapshotKind::Named, "F\x81r den Verlag");
  ASSERT_EQ(named.status, HistoryStatus::Ok) << "a named snapshot is taken unchanged too";

  std::vector<SnapshotInfo> list;
  ASSERT_EQ(h.List(list), HistoryStatus::Ok);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, named.id);
  EXPECT_TRUE(list[0].named);
  EXPECT_EQ(list[0].name, "F\x81r den Verlag");
  EXPECT_EQ(list[2].id, first.id);
  EXPECT_FALSE(list[2].named);

  // git reads the history: the line of commits, the tag, the texts as they were.
  EXPECT_EQ(Git("log --format=%s"), "Für den Verlag\ngespeichert\ngespeichert\n");
  EXPECT_EQ(Git("tag"), "Für-den-Verlag\n");
  EXPECT_EQ(Git("show " + first.id + ":KAP2.TXT"), "Zwei\r\n");
  EXPECT_EQ(Git("show versionen:KAP2.TXT"), "Zwei, neu\r\n");
  EXPECT_EQ(Git("ls-tree --name-only versionen"),
            "BUCH.TIN\nBUCH.TRE\nKAP1.TXT\nKAP2.TXT\nKAP3.TXT\n");
  EXPECT_EQ(Git("show versionen:BUCH.TRE"), ReadBytes(dir_ / "BUCH.TRE"));
  std::string out;
  EXPECT_EQ(Shell("git -C '" + (dir_ / "BUCH.VERSIONEN").string() + "' fsck --strict", out), 0)
      << out;
}

TEST_F(HistoryTest, SnapshotReadsTheProjectAndWritesNothingOfIt) {
  // The user keeps a repository of their own in the project's folder.
  std::string out;
  const std::string git = "git -C '" + dir_.string() + "' -c user.name=U -c user.email=u@x ";
  ASSERT_EQ(Shell(git + "init -q && " + git + "add -A && " + git + "commit -q -m mein", out), 0)
      << out;
  const auto before = testproject::Folder(dir_);
  const auto gitBefore = testproject::Folder(dir_ / ".git");
  History h = Opened();
  ASSERT_TRUE(h.Take(Present(), SnapshotKind::Saved, "gespeichert").Holds());
  auto after = testproject::Folder(dir_);
  std::erase_if(after, [](const auto& e) { return e.first == "BUCH.VERSIONEN"; });
  EXPECT_EQ(after, before);
  EXPECT_EQ(testproject::Folder(dir_ / ".git"), gitBefore) << "the user's repository was touched";
  ASSERT_EQ(Shell(git + "log --format=%s", out), 0);
  EXPECT_EQ(out, "mein\n");
}

TEST_F(HistoryTest, DifferencesAgainstThePresent) {
  History h = Opened();
  const std::string old = h.Take(Present(), SnapshotKind::Saved, "a").id;
  WriteTexts({{"KAP1.TXT", "Eins!\r\n"}, {"KAP3.TXT", "Drei!\r\n"}});
  const std::string mid = h.Take(Present(), SnapshotKind::Saved, "b").id;
  fs::remove(dir_ / "KAP3.TXT");
  InvalidateNameCache();

  std::vector<SnapshotInfo> list;
  ASSERT_EQ(h.List(list), HistoryStatus::Ok);
  std::vector<History::DifferenceCount> counts;
  ASSERT_EQ(h.CountDifferences(list, Present(), counts), HistoryStatus::Ok);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].texts, 1);  // KAP3.TXT is gone since
  EXPECT_EQ(counts[1].texts, 2);  // and KAP1.TXT changed before
  EXPECT_FALSE(counts[1].tree);

  std::vector<FileDifference> diffs;
  ASSERT_EQ(h.Differences(old, Present(), diffs), HistoryStatus::Ok);
  ASSERT_EQ(diffs.size(), 2u);
  EXPECT_EQ(diffs[0].name, "KAP1.TXT");
  EXPECT_TRUE(diffs[0].inPresent);
  EXPECT_EQ(diffs[1].name, "KAP3.TXT");
  EXPECT_FALSE(diffs[1].inPresent);
  (void)mid;
}

TEST_F(HistoryTest, RestoreOneTextKeepsThePresentFirst) {
  History h = Opened();
  const std::string old = h.Take(Present(), SnapshotKind::Saved, "a").id;
  WriteTexts({{"KAP1.TXT", "Eins, verdorben\r\n"}, {"KAP2.TXT", "Zwei, neu\r\n"}});
  RestoreResult r = RestoreTexts(h, Present(), old, {"KAP1.TXT"});
  ASSERT_TRUE(r.Done()) << r.detail;
  EXPECT_EQ(ReadBytes(dir_ / "KAP1.TXT"), "Eins\r\n");
  EXPECT_EQ(ReadBytes(dir_ / "KAP2.TXT"), "Zwei, neu\r\n") << "only the text asked for";
  // The restore can be undone: the snapshot before it holds what was there.
  std::string bytes;
  ASSERT_EQ(h.ReadFile(r.present, "KAP1.TXT", bytes), HistoryStatus::Ok);
  EXPECT_EQ(bytes, "Eins, verdorben\r\n");
}

TEST_F(HistoryTest, RestoreTheWholeProject) {
  History h = Opened();
  const std::string tre = ReadBytes(dir_ / "BUCH.TRE");
  const std::string old = h.Take(Present(), SnapshotKind::Saved, "a").id;
  testproject::WriteProject(place_.folder + "BUCH", {{1, "Nur noch", "KAP9.TXT"}});
  WriteTexts({{"KAP9.TXT", "Neun\r\n"}, {"KAP2.TXT", "Zwei, neu\r\n"}});
  const std::string newTre = ReadBytes(dir_ / "BUCH.TRE");

  RestoreResult r = RestoreProject(h, Present(), old);
  ASSERT_TRUE(r.Done()) << r.detail;
  EXPECT_EQ(ReadBytes(dir_ / "BUCH.TRE"), tre);
  EXPECT_EQ(ReadBytes(dir_ / "BUCH.TRB"), newTre) << "the tree replaced is the backup";
  EXPECT_EQ(ReadBytes(dir_ / "KAP2.TXT"), "Zwei\r\n");
  EXPECT_EQ(ReadBytes(dir_ / "KAP9.TXT"), "Neun\r\n") << "a text the snapshot lacks stays";
  std::string bytes;
  ASSERT_EQ(h.ReadFile(r.present, "BUCH.TRE", bytes), HistoryStatus::Ok);
  EXPECT_EQ(bytes, newTre);
}

// A history of automatic snapshots a day apart (and some on one day), made
// as commits with the times given, all with one tree.
void MakeLine(History& h, const std::vector<int64_t>& times, const std::vector<bool>& named) {
  git_repository* repo = h.Repo();
  git_oid blob, tree;
  ASSERT_EQ(git_blob_create_from_buffer(&blob, repo, "x", 1), 0);
  TreeBuilderHandle b;
  ASSERT_EQ(Make(b, [&](git_treebuilder** o) { return git_treebuilder_new(o, repo, nullptr); }), 0);
  ASSERT_EQ(git_treebuilder_insert(nullptr, b.get(), "BUCH.TRE", &blob, GIT_FILEMODE_BLOB), 0);
  ASSERT_EQ(git_treebuilder_write(&tree, b.get()), 0);
  TreeHandle t;
  ASSERT_EQ(Make(t, [&](git_tree** o) { return git_tree_lookup(o, repo, &tree); }), 0);
  CommitHandle parent;
  git_oid tip;
  if (git_reference_name_to_id(&tip, repo, kBranchRef) == 0) {
    ASSERT_EQ(Make(parent, [&](git_commit** c) { return git_commit_lookup(c, repo, &tip); }), 0);
  }
  for (std::size_t i = 0; i < times.size(); ++i) {
    SignatureHandle sig;
    ASSERT_EQ(
        Make(sig, [&](git_signature** s) { return git_signature_new(s, "T", "t@x", times[i], 0); }),
        0);
    const std::string message = "Stand " + std::to_string(i) +
                                "\n\nZweigwerk: " + (named[i] ? "benannt" : "automatisch") + "\n";
    const git_commit* parents[] = {parent.get()};
    git_oid id;
    ASSERT_EQ(git_commit_create(&id, repo, kBranchRef, sig.get(), sig.get(), nullptr,
                                message.c_str(), t.get(), parent ? 1 : 0, parents),
              0);
    if (named[i]) {
      ObjectHandle o;
      ASSERT_EQ(
          Make(o,
               [&](git_object** x) { return git_object_lookup(x, repo, &id, GIT_OBJECT_COMMIT); }),
          0);
      git_oid tagId;
      ASSERT_EQ(
          git_tag_create_lightweight(&tagId, repo, ("t" + std::to_string(i)).c_str(), o.get(), 0),
          0);
    }
    ASSERT_EQ(Make(parent, [&](git_commit** c) { return git_commit_lookup(c, repo, &id); }), 0);
  }
}

TEST_F(HistoryTest, ThinningKeepsTheNewestThenOneADayAndEveryNamedOne) {
  History h = Opened();
  const int64_t day = 86400, start = 1'700'000'000 / day * day;
  // Oldest first: 3 snapshots on each of 4 days, the second of day 1 named;
  // then 5 within the last day.
  std::vector<int64_t> times;
  std::vector<bool> named;
  for (int d = 0; d < 4; ++d) {
    for (int k = 0; k < 3; ++k) {
      times.push_back(start + d * day + k * 3600);
      named.push_back(d == 1 && k == 1);
    }
  }
  for (int k = 0; k < 5; ++k) {
    times.push_back(start + 10 * day + k * 60);
    named.push_back(false);
  }
  MakeLine(h, times, named);
  std::size_t dropped = 0;
  ASSERT_EQ(h.Thin(ThinningRule{5}, &dropped), HistoryStatus::Ok);
  std::vector<SnapshotInfo> list;
  ASSERT_EQ(h.List(list), HistoryStatus::Ok);
  std::vector<std::string> names;
  for (const SnapshotInfo& s : list) names.push_back(s.name);
  // The newest 5, then the newest of each older day, and the named one.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Stand 16", "Stand 15", "Stand 14", "Stand 13", "Stand 12",
                                      "Stand 11", "Stand 8", "Stand 5", "Stand 4", "Stand 2"}));
  EXPECT_EQ(dropped, 7u);
  // The tag followed its snapshot, and git finds the line whole.
  EXPECT_EQ(Git("log -1 --format=%s t4"), "Stand 4\n");
  EXPECT_EQ(Git("rev-list --count versionen"), "10\n");
  // What went out of the line takes no room any more.
  EXPECT_EQ(Git("fsck --unreachable --no-reflogs"), "");
  EXPECT_EQ(Git("fsck"), "");
  // Thinning again drops nothing more.
  ASSERT_EQ(h.Thin(ThinningRule{5}, &dropped), HistoryStatus::Ok);
  EXPECT_EQ(dropped, 0u);
}

TEST_F(HistoryTest, FullDiskMidwayLeavesEverythingReadable) {
  History h = Opened();
  const std::string old = h.Take(Present(), SnapshotKind::Saved, "a").id;
  // A text too large for the space left.
  std::string big;
  for (int i = 0; i < 20000; ++i)
    big += "Zeile " + std::to_string(i * 7919) + " der Geschichte\r\n";
  // KAP1's new content is stored before KAP2's fails.
  WriteTexts({{"KAP1.TXT", "Eins, neu\r\n"}, {"KAP2.TXT", big}});
  const auto before = testproject::Folder(dir_);
  const std::string objectsBefore = Git("count-objects -v");
  SnapshotResult r;
  {
    FileSizeLimit full(4096);
    r = h.Take(Present(), SnapshotKind::Saved, "b");
  }
  EXPECT_EQ(r.status, HistoryStatus::Failed);
  EXPECT_EQ(h.Tip(), old);
  auto after = testproject::Folder(dir_);
  EXPECT_EQ(after, before) << "neither the project nor the history changed";
  std::string out;
  EXPECT_EQ(Shell("git -C '" + (dir_ / "BUCH.VERSIONEN").string() + "' fsck", out), 0) << out;
  // What the failed snapshot stored is taken back.
  EXPECT_EQ(Git("fsck --unreachable --no-reflogs"), "");
  EXPECT_EQ(Git("count-objects -v"), objectsBefore);
  // Space again: the next snapshot is taken.
  EXPECT_EQ(h.Take(Present(), SnapshotKind::Saved, "b").status, HistoryStatus::Ok);
}

TEST_F(HistoryTest, ReadOnlyFolderFailsAndLeavesTheProject) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  chmod(dir_.c_str(), 0555);
  History h;
  EXPECT_EQ(History::Open(place_, true, h), HistoryStatus::Failed);
}

// A writer killed while it updates the branch leaves git's lock file of
// the branch behind; the next snapshot knows it for that writer's and
// clears it, where a lock file that may be another program's is named and
// left as it stands.
TEST_F(HistoryTest, LockFileOfAWriterThatEndedIsClearedOthersAreNamed) {
  History h = Opened();
  const std::string first = h.Take(Present(), SnapshotKind::Saved, "a").id;
  const fs::path lockFile = dir_ / "BUCH.VERSIONEN" / "refs" / "heads" / "versionen.lock";
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // What a snapshot does up to the ref update, and then the lock file
    // libgit2 makes for it: killed there.
    HistoryLock lock;
    if (!lock.Take(h.Folder()).Held() || !lock.BeginUpdate({kBranchRef}).Held()) _exit(1);
    std::ofstream(lockFile) << std::string(40, '0') << "\n";
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(lockFile));
  WriteTexts({{"KAP1.TXT", "Eins, neu\r\n"}});
  SnapshotResult r = h.Take(Present(), SnapshotKind::Saved, "b");
  ASSERT_EQ(r.status, HistoryStatus::Ok) << r.detail;
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_EQ(Git("rev-parse versionen~1"), first + "\n");

  // A lock file no writer of ours noted (a git that runs, or one that
  // ended, cannot be told apart), and one made long after a note: kept.
  struct Case {
    bool noted;
    int secondsAfterNote;
  };
  for (const Case c : {Case{false, 0}, Case{true, 60}}) {
    if (c.noted) {
      HistoryLock lock;
      ASSERT_TRUE(lock.Take(h.Folder()).Held());
      ASSERT_TRUE(lock.BeginUpdate({kBranchRef}).Held());
    }
    std::ofstream(lockFile) << "";
    fs::last_write_time(lockFile, fs::last_write_time(dir_ / "BUCH.VERSIONEN" / kLockFileName) +
                                      std::chrono::seconds(c.secondsAfterNote));
    const std::string tip = h.Tip();
    WriteTexts({{"KAP2.TXT", "Zwei " + std::to_string(c.secondsAfterNote) + "\r\n"}});
    r = h.Take(Present(), SnapshotKind::Saved, "c");
    EXPECT_EQ(r.status, HistoryStatus::Locked) << "noted " << c.noted;
    EXPECT_EQ(r.detail, "BUCH.VERSIONEN/refs/heads/versionen.lock");
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_EQ(h.Tip(), tip);
    fs::remove(lockFile);  // as the user does, told what blocks
    EXPECT_EQ(h.Take(Present(), SnapshotKind::Saved, "c").status, HistoryStatus::Ok);
  }

  // Another program of ours writing: waited for, then named; its note and
  // lock files are its own.
  HistoryLock other;
  ASSERT_TRUE(other.Take(h.Folder()).Held());
  ASSERT_TRUE(other.BeginUpdate({kBranchRef}).Held());
  std::ofstream(lockFile) << "";
  HistoryLock second;
  const LockResult waited = second.Take(h.Folder(), 0);
  EXPECT_EQ(waited.status, HistoryStatus::Locked);
  EXPECT_EQ(waited.detail, "ein anderes Programm");
  EXPECT_TRUE(fs::exists(lockFile));
}

TEST_F(HistoryTest, DamagedObjectRestoresNothing) {
  History h = Opened();
  const std::string old = h.Take(Present(), SnapshotKind::Saved, "a").id;
  WriteTexts({{"KAP1.TXT", "Eins, neu\r\n"}, {"KAP2.TXT", "Zwei, neu\r\n"}});
  // Damage the stored KAP2.TXT of the old snapshot.
  const std::string blob = Git("rev-parse " + old + ":KAP2.TXT").substr(0, 40);
  const fs::path object = dir_ / "BUCH.VERSIONEN" / "objects" / blob.substr(0, 2) / blob.substr(2);
  fs::permissions(object, fs::perms::owner_all);
  std::string bytes = ReadBytes(object);
  bytes[bytes.size() / 2] ^= 0x55;
  WriteBytes(object, bytes);

  RestoreResult r = RestoreProject(h, Present(), old);
  EXPECT_EQ(r.status, HistoryStatus::Damaged);
  EXPECT_EQ(ReadBytes(dir_ / "KAP1.TXT"), "Eins, neu\r\n") << "not even the sound texts";
  EXPECT_EQ(ReadBytes(dir_ / "KAP2.TXT"), "Zwei, neu\r\n");
  EXPECT_EQ(h.Check(old, {"KAP1.TXT"}), HistoryStatus::Ok);
  // A damaged tip is reported when the history is opened.
  History h2;
  EXPECT_EQ(History::Open(place_, false, h2), HistoryStatus::Ok);
}

TEST_F(HistoryTest, PushToABareRepositoryAndFetchBack) {
  History h = Opened();
  ASSERT_TRUE(h.Take(Present(), SnapshotKind::Saved, "a").Holds());
  const std::string remote = (root_ / "kopie.git").string();
  CopyResult pushed = PushHistory(h, remote);
  ASSERT_TRUE(pushed.ok) << pushed.note;
  WriteTexts({{"KAP1.TXT", "Eins, neu\r\n"}});
  ASSERT_TRUE(h.Take(Present(), SnapshotKind::Named, "Fassung 2").Holds());
  pushed = PushHistory(h, remote);
  ASSERT_TRUE(pushed.ok) << pushed.note;
  std::string out;
  ASSERT_EQ(Shell("git -C '" + remote + "' log --format=%s versionen", out), 0);
  EXPECT_EQ(out, "Fassung 2\na\n");

  // Thinned (rewritten) history replaces the one pushed last ...
  MakeLine(h, {1'600'000'000, 1'600'100'000, 1'600'200'000}, {false, false, false});
  ASSERT_TRUE(PushHistory(h, remote).ok);
  ASSERT_EQ(h.Thin(ThinningRule{1}), HistoryStatus::Ok);
  CopyResult thinned = PushHistory(h, remote);
  EXPECT_TRUE(thinned.ok) << thinned.note;
  // ... but a foreign history there is never written over.
  ASSERT_EQ(Shell("git -C '" + remote + "' update-ref refs/heads/versionen $(git -C '" + remote +
                      "' commit-tree -m fremd $(git -C '" + remote +
                      "' write-tree 2>/dev/null || git -C '" + remote +
                      "' hash-object -t tree /dev/null))",
                  out),
            0)
      << out;
  WriteTexts({{"KAP1.TXT", "Eins, noch neuer\r\n"}});
  ASSERT_TRUE(h.Take(Present(), SnapshotKind::Saved, "c").Holds());
  CopyResult refused = PushHistory(h, remote);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.note.empty());

  // Fetched into a new folder, the history holds what was pushed.
  const std::string fetched = (root_ / "geholt.git").string();
  ASSERT_EQ(
      Shell("git -C '" + remote + "' update-ref refs/heads/versionen refs/tags/Fassung-2", out), 0);
  CopyResult got = FetchHistory(remote, fetched);
  ASSERT_TRUE(got.ok) << got.note;
  ASSERT_EQ(Shell("git -C '" + fetched + "' show versionen:KAP1.TXT", out), 0);
  EXPECT_EQ(out, "Eins, neu\r\n");
}

TEST_F(HistoryTest, PushToAMissingDiskMakesNothing) {
  History h = Opened();
  ASSERT_TRUE(h.Take(Present(), SnapshotKind::Saved, "a").Holds());
  CopyResult r = PushHistory(h, (root_ / "nicht-da" / "kopie.git").string());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(fs::exists(root_ / "nicht-da"));
}

}  // namespace
