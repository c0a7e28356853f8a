#include "common/host/file_replace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/host/new_file.h"
#include "common/host/record_file.h"
#include "common/host/scratch_dir.h"
#include "common/host/scratch_registry.h"
#include "common/host/signals.h"
#include "common/host/text_file.h"
#include "tests/support/file_faults.h"

namespace fs = std::filesystem;

namespace {

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zw_replace_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Listing(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + sub)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t Mode(const std::string& name) const {
    struct stat st {};
    stat(Path(name).c_str(), &st);
    return st.st_mode & 07777;
  }
  bool Replace(const std::string& name, const std::string& bytes) {
    FileReplacement r;
    return r.Begin(Path(name)) && r.Write(bytes) && r.Commit();
  }

  std::string dir_;
};

using Names = std::vector<std::string>;

TEST_F(FileReplaceTest, ReplacesWholeKeepingPermissionsAndLeavesNoScratchFile) {
  Put("kap.txt", "alt");
  chmod(Path("kap.txt").c_str(), 0640);
  FileReplacement r;
  ASSERT_TRUE(r.Begin(Path("KAP.TXT")));  // the case variant is replaced
  EXPECT_EQ(r.TargetPath(), Path("kap.txt"));
  EXPECT_EQ(RegisteredScratchFiles(), 1u);
  ASSERT_TRUE(r.Write("neu\r\n"));
  // Until the commit the old file is whole, beside the scratch file.
  EXPECT_EQ(Get("kap.txt"), "alt");
  EXPECT_EQ(Listing().size(), 2u);
  ASSERT_TRUE(r.Commit());
  EXPECT_EQ(Get("kap.txt"), "neu\r\n");
  EXPECT_EQ(Mode("kap.txt"), 0640u);
  EXPECT_EQ(Listing(), Names{"kap.txt"});
  EXPECT_EQ(RegisteredScratchFiles(), 0u);

  // A new file is created as written; large writes pass the buffer.
  const std::string big(200000, 'x');
  ASSERT_TRUE(Replace("NEU.TXT", big));
  EXPECT_EQ(Get("NEU.TXT"), big);
}

TEST_F(FileReplaceTest, SymbolicLinkIsFollowedAndStaysALink) {
  fs::create_directory(Path("texte"));
  Put("texte/echt.txt", "alt");
  fs::create_symlink("texte/echt.txt", Path("link.txt"));  // relative
  fs::create_symlink("link.txt", Path("link2.txt"));       // a chain
  ASSERT_TRUE(Replace("link2.txt", "neu"));
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_TRUE(fs::is_symlink(Path("link2.txt")));
  EXPECT_EQ(Get("texte/echt.txt"), "neu");
  EXPECT_EQ(Listing("texte"), Names{"echt.txt"});

  // A dangling link gets its file; a circle of links is refused.
  fs::create_symlink("texte/spaeter.txt", Path("offen.txt"));
  ASSERT_TRUE(Replace("offen.txt", "da"));
  EXPECT_EQ(Get("texte/spaeter.txt"), "da");
  fs::create_symlink("kreis2", Path("kreis1"));
  fs::create_symlink("kreis1", Path("kreis2"));
  EXPECT_FALSE(Replace("kreis1", "x"));
}

// The name itself, never a link's target, with the bits given; a second
// descriptor of the new file outlives the commit.
TEST_F(FileReplaceTest, OwnFileIsTheNameItselfWithTheBitsGiven) {
  Put("ziel.txt", "fremd");
  fs::create_symlink("ziel.txt", Path("zeiger"));
  fs::create_symlink("spaeter.txt", Path("offen"));
  for (const char* name : {"zeiger", "offen"}) {
    SCOPED_TRACE(name);
    FileReplacement r;
    EXPECT_FALSE(r.BeginOwnFile(Path(name), 0600));
    EXPECT_TRUE(fs::is_symlink(Path(name)));
  }
  EXPECT_EQ(Get("ziel.txt"), "fremd");
  EXPECT_FALSE(fs::exists(Path("spaeter.txt")));

  Put("eigen", "alt");
  chmod(Path("eigen").c_str(), 0644);
  for (const char* name : {"eigen", "neu"}) {
    SCOPED_TRACE(name);
    FileReplacement r;
    ASSERT_TRUE(r.BeginOwnFile(Path(name), 0640));
    const int fd = r.DuplicateDescriptor();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(r.Write("neu") && r.Commit());
    struct stat held {
    }, named{};
    ASSERT_EQ(fstat(fd, &held), 0);
    ASSERT_EQ(stat(Path(name).c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);
    EXPECT_EQ(Mode(name), 0640u);
    EXPECT_EQ(Get(name), "neu");
    close(fd);
  }
}

TEST_F(FileReplaceTest, HardLinkIsSplit) {
  Put("a.txt", "alt");
  fs::create_hard_link(Path("a.txt"), Path("b.txt"));
  ASSERT_TRUE(Replace("a.txt", "neu"));
  EXPECT_EQ(Get("a.txt"), "neu");
  EXPECT_EQ(Get("b.txt"), "alt");
}

// Read-only files and anything that is not a regular file are refused
// before anything is created; nothing waits on a pipe.
TEST_F(FileReplaceTest, RefusesWhatIsNoWritableRegularFile) {
  Put("nurlesen.txt", "alt");
  chmod(Path("nurlesen.txt").c_str(), 0444);
  ASSERT_EQ(mkfifo(Path("rohr").c_str(), 0644), 0);
  fs::create_directory(Path("ordner"));
  fs::create_symlink("/dev/null", Path("geraet"));
  fs::create_symlink("nurlesen.txt", Path("zeiger"));
  for (const char* name : {"nurlesen.txt", "zeiger", "rohr", "ordner", "geraet", "ordner/"}) {
    SCOPED_TRACE(name);
    FileReplacement r;
    EXPECT_FALSE(r.Begin(Path(name)));
    EXPECT_FALSE(r.Active());
  }
  EXPECT_EQ(Get("nurlesen.txt"), "alt");
  EXPECT_EQ(Listing(), (Names{"geraet", "nurlesen.txt", "ordner", "rohr", "zeiger"}));
  EXPECT_EQ(RegisteredScratchFiles(), 0u);
}

// A name planted where a scratch file might go is never written through.
TEST_F(FileReplaceTest, ScratchFileIsNewAndNeverFollowsAPlantedLink) {
  Put("aussen.txt", "fremd");
  Put("VOLK.TXT", "alt");
  fs::create_symlink(Path("aussen.txt"), Path("VOLK.TXT.$$$"));
  fs::create_symlink(Path("aussen.txt"), Path("work.$$$"));
  ASSERT_TRUE(Replace("VOLK.TXT", "neu"));
  EXPECT_EQ(Get("VOLK.TXT"), "neu");
  EXPECT_EQ(Get("aussen.txt"), "fremd");
  EXPECT_TRUE(fs::is_symlink(Path("VOLK.TXT.$$$")));
}

TEST_F(FileReplaceTest, FailedWritesLeaveTheOldFileWholeAndNoScratchFile) {
  const std::string old(3000, 'a');
  Put("kap.txt", old);
  {
    FileSizeLimit limit(1000);
    FileReplacement r;
    ASSERT_TRUE(r.Begin(Path("kap.txt")));
    r.Write(std::string(100000, 'b'));  // past the limit: EFBIG, no signal
    EXPECT_TRUE(r.Failed());
    EXPECT_FALSE(r.Write("c"));
    EXPECT_FALSE(r.Commit());
  }
  EXPECT_EQ(Get("kap.txt"), old);
  EXPECT_EQ(Listing(), Names{"kap.txt"});

  // Small writes fail at the flush; a writer may also give up itself, or
  // simply go out of scope.
  {
    FileSizeLimit limit(1000);
    FileReplacement r;
    ASSERT_TRUE(r.Begin(Path("kap.txt")));
    for (int i = 0; i < 200; ++i) r.Write("0123456789");
    EXPECT_FALSE(r.Commit());
  }
  {
    FileReplacement given, dropped;
    ASSERT_TRUE(given.Begin(Path("kap.txt")));
    given.Write("x");
    given.Fail();
    EXPECT_FALSE(given.Commit());
    ASSERT_TRUE(dropped.Begin(Path("kap.txt")));
    dropped.Write("y");
  }
  EXPECT_EQ(Get("kap.txt"), old);
  EXPECT_EQ(Listing(), Names{"kap.txt"});
  EXPECT_EQ(RegisteredScratchFiles(), 0u);
}

TEST_F(FileReplaceTest, FilesCommittedTogetherChangeOnlyWhenAllAreComplete) {
  Put("P.TRE", "alt-tre");
  Put("P.TIN", "alt-tin");
  {
    FileSizeLimit limit(1000);
    FileReplacement tre, tin;
    ASSERT_TRUE(tre.Begin(Path("P.TRE")));
    ASSERT_TRUE(tin.Begin(Path("P.TIN")));
    tre.Write(std::string(500, 'r'));
    tin.Write(std::string(5000, 'i'));  // does not fit
    EXPECT_FALSE(CommitTogether({&tre, &tin}));
  }
  EXPECT_EQ(Get("P.TRE"), "alt-tre");
  EXPECT_EQ(Get("P.TIN"), "alt-tin");
  EXPECT_EQ(Listing(), (Names{"P.TIN", "P.TRE"}));

  FileReplacement tre, tin;
  ASSERT_TRUE(tre.Begin(Path("P.TRE")));
  ASSERT_TRUE(tin.Begin(Path("P.TIN")));
  tre.Write("neu-tre");
  tin.Write("neu-tin");
  // A finished scratch file can be read before the commit.
  ASSERT_TRUE(tin.Finish());
  std::ifstream early(tin.ScratchPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(early), {}), "neu-tin");
  ASSERT_TRUE(CommitTogether({&tre, &tin}));
  EXPECT_EQ(Get("P.TRE"), "neu-tre");
  EXPECT_EQ(Get("P.TIN"), "neu-tin");
  EXPECT_EQ(Listing(), (Names{"P.TIN", "P.TRE"}));
}

// A batch renames in order after syncing; the first that cannot be put in
// place is dropped with every one behind it, and a batch that ends without a
// commit changes nothing.
TEST_F(FileReplaceTest, BatchReplacesInOrderUpToTheFirstFailure) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Put(name, "alt");
  fs::create_symlink("A.TXT", Path("LINK.TXT"));
  auto add = [this](ReplacementBatch& batch, const char* name) {
    FileReplacement r;
    ASSERT_TRUE(r.Begin(Path(name)));
    r.Write(std::string("neu ") + name);
    ASSERT_TRUE(batch.Add(r));
    EXPECT_FALSE(r.Active());
  };
  {
    ReplacementBatch dropped;
    add(dropped, "A.TXT");
    EXPECT_TRUE(dropped.Holds(Path("LINK.TXT")));
    EXPECT_FALSE(dropped.Holds(Path("B.TXT")));
  }
  EXPECT_EQ(Get("A.TXT"), "alt");
  EXPECT_EQ(RegisteredScratchFiles(), 0u);

  ReplacementBatch batch;
  add(batch, "A.TXT");
  add(batch, "B.TXT");
  add(batch, "C.TXT");
  FileReplacement failing;
  ASSERT_TRUE(failing.Begin(Path("C.TXT")));
  failing.Write("x");
  failing.Fail();
  EXPECT_FALSE(batch.Add(failing));
  // B's place is taken by a folder: its rename fails.
  fs::remove(Path("B.TXT"));
  fs::create_directory(Path("B.TXT"));
  EXPECT_EQ(batch.Size(), 3u);
  EXPECT_EQ(batch.Commit(), 1u);
  EXPECT_EQ(batch.Size(), 0u);
  EXPECT_EQ(Get("A.TXT"), "neu A.TXT");
  EXPECT_TRUE(fs::is_directory(Path("B.TXT")));
  EXPECT_EQ(Get("C.TXT"), "alt");
  EXPECT_EQ(Listing(), (Names{"A.TXT", "B.TXT", "C.TXT", "LINK.TXT"}));
  EXPECT_EQ(RegisteredScratchFiles(), 0u);
}

// A new file has no name in the folder until it is complete: nothing is
// left should the program end before, and a file of the name that comes
// meanwhile is not replaced.
TEST_F(FileReplaceTest, NewFileGetsItsNameOnlyWhenComplete) {
  FileReplacement r;
  ASSERT_TRUE(r.Begin(Path("neu.txt")));
  r.Write("eins");
  EXPECT_EQ(Listing(), Names{});
  EXPECT_EQ(RegisteredScratchFiles(), 0u);
  ASSERT_TRUE(r.Finish());
  std::ifstream early(r.ScratchPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(early), {}), "eins");
  ASSERT_TRUE(r.Commit());
  EXPECT_EQ(Get("neu.txt"), "eins");

  FileReplacement late, dropped;
  ASSERT_TRUE(late.Begin(Path("zwei.txt")));
  late.Write("zwei");
  Put("zwei.txt", "fremd");
  EXPECT_FALSE(late.Commit());
  EXPECT_EQ(Get("zwei.txt"), "fremd");
  ASSERT_TRUE(dropped.Begin(Path("drei.txt")));
  dropped.Write("drei");
  dropped.Discard();
  EXPECT_EQ(Listing(), (Names{"neu.txt", "zwei.txt"}));
}

// A file begun as new by its name on another thread is written without a
// name and without a scratch file registered, and named by Commit on this
// one; one whose name is taken by then (a file, a dangling link) replaces
// nothing.
TEST_F(FileReplaceTest, NewFileBegunOnAnotherThreadIsNamedOnlyWhereTheNameIsFree) {
  const struct {
    const char* name;
    bool taken;  // something is at the name before the commit
    bool link;
  } cases[] = {{"frei.txt", false, false}, {"belegt.txt", true, false}, {"link.txt", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileReplacement r;
    bool begun = false;
    std::thread([&] {
      begun = r.BeginNewHostPath(Path(c.name));
      if (begun) r.Write("neu");
    }).join();
    ASSERT_TRUE(begun);
    EXPECT_EQ(RegisteredScratchFiles(), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path(c.name))));
    if (c.link) fs::create_symlink("fehlt.txt", Path(c.name));
    if (c.taken && !c.link) Put(c.name, "fremd");
    EXPECT_EQ(r.Commit(), !c.taken);
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(Path(c.name)));
    } else {
      EXPECT_EQ(Get(c.name), c.taken ? "fremd" : "neu");
    }
  }
  EXPECT_EQ(Listing(), (Names{"belegt.txt", "frei.txt", "link.txt"}));
}

TEST_F(FileReplaceTest, ScratchFilesCanBeRemovedFromASignalHandler) {
  Put("kap.txt", "alt");
  FileReplacement r;
  ASSERT_TRUE(r.Begin(Path("kap.txt")));
  r.Write("halb");
  RemoveScratchFilesNow();
  EXPECT_EQ(Listing(), Names{"kap.txt"});
  EXPECT_FALSE(r.Commit());
  EXPECT_EQ(Get("kap.txt"), "alt");
}

// In a child process with the program's signal handling: a signal that ends
// the program while a file is being replaced removes the scratch file and
// leaves the old file whole; one that arrives during the final rename waits
// until the new file is in place. The status tells the signal.
TEST_F(FileReplaceTest, EndingSignalsLeaveOldFilesWholeAndNoScratchFile) {
  Put("kap.txt", "alt");
  auto child = [&](int sig, bool duringCommit) {
    const pid_t pid = fork();
    if (pid == 0) {
      InstallScratchFileCleanup();
      FileReplacement r;
      if (!r.Begin(Path("kap.txt"))) _exit(3);
      r.Write("neu");
      if (duringCommit) {
        EndingSignalsHeld held;
        raise(sig);
        r.Commit();
      } else {
        raise(sig);
      }
      _exit(4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  };
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(sig);
    int status = child(sig, false);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_EQ(Get("kap.txt"), "alt");
    EXPECT_EQ(Listing(), Names{"kap.txt"});
  }
  int status = child(SIGTERM, true);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(Get("kap.txt"), "neu");
  EXPECT_EQ(Listing(), Names{"kap.txt"});
}

// New files made by the programs that never overwrite anything, and their
// scratch folders, go the same way when a signal ends the program while
// they are incomplete.
TEST_F(FileReplaceTest, EndingSignalsRemoveUnfinishedNewFilesAndScratchFolders) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallScratchFileCleanup();
    ScratchDir scratch;
    NewFile inside, outside;
    if (!scratch.Create(dir_) ||
        inside.CreateExact(scratch.Prefix() + "a.txt") != NewFile::Created::Ok ||
        outside.Create(Path("neu.txt")) != NewFile::Created::Ok) {
      _exit(3);
    }
    inside.Write("halb");
    outside.Write("halb");
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(Listing().empty());
}

// A write past the file-size limit fails and is reported instead of ending
// the program (SIGXFSZ is ignored).
TEST_F(FileReplaceTest, WritePastTheFileSizeLimitFailsWithoutEndingTheProgram) {
  Put("kap.txt", "alt");
  const pid_t pid = fork();
  if (pid == 0) {
    InstallScratchFileCleanup();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    FileReplacement r;
    if (!r.Begin(Path("kap.txt"))) _exit(3);
    r.Write(std::string(5000, 'x'));
    _exit(r.Commit() ? 4 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Get("kap.txt"), "alt");
  EXPECT_EQ(Listing(), Names{"kap.txt"});
}

TEST_F(FileReplaceTest, StampsTellAChangeByAnotherProgram) {
  Put("kap.txt", "alt");
  RememberStamp(Path("KAP.TXT"));
  EXPECT_FALSE(ChangedSinceRemembered(Path("KAP.TXT")));
  EXPECT_FALSE(ChangedSinceRemembered(Path("anderer.txt")));  // never remembered
  Put("kap.txt", "laenger");
  EXPECT_TRUE(ChangedSinceRemembered(Path("KAP.TXT")));
  RememberStamp(Path("KAP.TXT"));
  ASSERT_TRUE(Replace("kap.txt", "laenger"));  // same size, a new inode
  EXPECT_TRUE(ChangedSinceRemembered(Path("KAP.TXT")));

  // A file that was missing and now exists under another spelling.
  RememberStamp(Path("NEU.TXT"));
  EXPECT_FALSE(ChangedSinceRemembered(Path("NEU.TXT")));
  Put("neu.txt", "");
  EXPECT_TRUE(ChangedSinceRemembered(Path("NEU.TXT")));
  ForgetStamps();
  EXPECT_FALSE(ChangedSinceRemembered(Path("NEU.TXT")));
}

// Nothing but a regular file is opened for reading: a named pipe, an
// endless device and a folder are files that cannot be opened.
TEST_F(FileReplaceTest, OnlyRegularFilesAreOpenedForReading) {
  ASSERT_EQ(mkfifo(Path("rohr").c_str(), 0644), 0);
  fs::create_symlink(Path("rohr"), Path("ROHR.TXT"));
  fs::create_symlink("/dev/zero", Path("NULL.TXT"));
  fs::create_directory(Path("ORDNER.TXT"));
  for (const char* name : {"ROHR.TXT", "NULL.TXT", "ORDNER.TXT", "rohr"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenFileRead(Path(name)), nullptr);
    TextReader text;
    EXPECT_FALSE(text.Open(Path(name)));
    RecordFile records;
    EXPECT_FALSE(records.OpenRead(Path(name), 2));
    EXPECT_FALSE(FileExists(Path(name)));
  }
}

// Readers take at most the piece they ask for, whatever the file holds.
TEST_F(FileReplaceTest, TextReaderPiecesAndCutLines) {
  Put("t.txt", std::string(10, 'a') + "\r\nbcd\r\n" + std::string(6, 'e') + "\nf");
  TextReader r;
  ASSERT_TRUE(r.Open(Path("t.txt")));
  std::vector<std::pair<std::string, bool>> got;
  std::string piece;
  while (r.ReadLine(piece, 4)) got.emplace_back(piece, r.LineContinues());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"aaaa", true},
                                                            {"aaaa", true},
                                                            {"aa", false},
                                                            {"bcd", false},
                                                            {"eeee", true},
                                                            {"ee", false},
                                                            {"f", false}}));
  ASSERT_TRUE(r.Open(Path("t.txt")));
  std::vector<std::string> cut;
  while (r.ReadLineCut(piece, 4)) cut.push_back(piece);
  EXPECT_EQ(cut, (std::vector<std::string>{"aaaa", "bcd", "eeee", "f"}));
  EXPECT_FALSE(r.Error());

  // A line end right behind a full piece belongs to it.
  Put("u.txt", "abcd\r\nx");
  ASSERT_TRUE(r.Open(Path("u.txt")));
  ASSERT_TRUE(r.ReadLine(piece, 4));
  EXPECT_FALSE(r.LineContinues());
  ASSERT_TRUE(r.ReadLine(piece, 4));
  EXPECT_EQ(piece, "x");
}

}  // namespace
