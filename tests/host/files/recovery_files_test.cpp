#include "common/host/recovery_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/host/file_stamp.h"
#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

class RecoveryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zw_recfiles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Get(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Put(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string dir_;
};

TEST_F(RecoveryFilesTest, NamedAfterTheFileAsFoundAndReplacedWhole) {
  Put(dir_ + "kap1.txt", "Text");
  RecoveryCopy copy;
  copy.Attach(dir_ + "KAP1.TXT");
  EXPECT_EQ(copy.Name(), dir_ + "kap1.txt.~ZW");
  EXPECT_EQ(RecoveryFileName(dir_ + "KAP1.TXT"), copy.Name());
  EXPECT_EQ(RecoveryFileName(dir_ + "NEU.TXT"), dir_ + "NEU.TXT.~ZW");

  const FileStamp base = StampOf(dir_ + "kap1.txt");
  ASSERT_TRUE(copy.Write("eins\r\nzwei", base));
  ASSERT_TRUE(copy.Write("drei", base));
  EXPECT_EQ(Get(copy.Name()), "drei");
  EXPECT_TRUE(fs::exists(dir_ + "kap1.txt.~ZI"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);

  // A copy that cannot be written whole (a full disk) leaves the one there.
  {
    FileSizeLimit full(2);
    EXPECT_FALSE(copy.Write("vier", base));
  }
  EXPECT_EQ(Get(copy.Name()), "drei");
  EXPECT_EQ(Get(dir_ + "kap1.txt"), "Text");

  copy.Remove();
  EXPECT_FALSE(fs::exists(copy.Name()));
  EXPECT_FALSE(fs::exists(dir_ + "kap1.txt.~ZI"));
  EXPECT_EQ(Get(dir_ + "kap1.txt"), "Text");
}

// The note beside the copy tells what the file was when the copy's work
// started from it; the copy's own age no longer matters.
TEST_F(RecoveryFilesTest, CopyTellsWhetherItsFileChangedSince) {
  const std::string text = dir_ + "KAP.TXT";
  RecoveryCopy writer, reader;
  reader.Attach(text);
  EXPECT_EQ(reader.Look(), RecoveryFound::kNone);

  // No file: the copy is all there is, made when there was none.
  writer.Attach(text);
  ASSERT_TRUE(writer.Write("neu", StampOf(text)));
  writer.Detach();
  EXPECT_EQ(reader.Look(), RecoveryFound::kCurrent);
  EXPECT_FALSE(reader.Base().exists);
  reader.Detach();

  Put(text, "alt");
  const FileStamp base = StampOf(text);
  writer.Attach(text);
  ASSERT_TRUE(writer.Look() == RecoveryFound::kChanged);  // made before the file came
  ASSERT_TRUE(writer.Write("gerettet", base));
  writer.Detach();
  reader.Attach(text);
  fs::last_write_time(reader.Name(), fs::last_write_time(text) - std::chrono::hours(1));
  EXPECT_EQ(reader.Look(), RecoveryFound::kCurrent);
  EXPECT_EQ(reader.Base(), base);
  std::string bytes;
  ASSERT_TRUE(reader.ReadAll(bytes));
  EXPECT_EQ(bytes, "gerettet");
  reader.Detach();

  std::ofstream(text, std::ios::app) << "Nachtrag";
  reader.Attach(text);
  EXPECT_EQ(reader.Look(), RecoveryFound::kChanged);
  EXPECT_EQ(reader.Base(), base);
  reader.Detach();

  // A copy without a note of its own has no known base.
  for (const char* note : {"", "1 2 3\n", "kein Vermerk"}) {
    SCOPED_TRACE(note);
    Put(text + ".~ZI", note);
    if (*note == '\0') fs::remove(text + ".~ZI");
    reader.Attach(text);
    EXPECT_EQ(reader.Look(), RecoveryFound::kChanged);
    EXPECT_EQ(reader.Base(), kUnknownStamp);
    reader.Detach();
  }
}

TEST_F(RecoveryFilesTest, CopyHasTheFilesPermissionBits) {
  struct Case {
    mode_t file;  // 0: no file
    mode_t copy;
  };
  for (const Case& c : {Case{0600, 0600}, Case{0640, 0640}, Case{0644, 0644}, Case{0444, 0644},
                        Case{0755, 0644}, Case{0, 0600}}) {
    SCOPED_TRACE(c.file);
    const std::string text = dir_ + "T" + std::to_string(c.file) + ".TXT";
    if (c.file != 0) {
      Put(text, "x");
      fs::permissions(text, static_cast<fs::perms>(c.file));
    }
    RecoveryCopy copy;
    copy.Attach(text);
    ASSERT_TRUE(copy.Write("y", StampOf(text)));
    EXPECT_EQ(Mode(copy.Name()), c.copy);
    EXPECT_EQ(Mode(text + ".~ZI"), c.copy);
    ASSERT_TRUE(copy.Write("z", StampOf(text)));  // also when it replaces the copy
    EXPECT_EQ(Mode(copy.Name()), c.copy);
  }
}

// Anything at the copy's name that is not a copy of ours is neither read,
// written through, replaced nor removed.
TEST_F(RecoveryFilesTest, NameThatHoldsNoCopyOfOursIsLeftAlone) {
  const std::string text = dir_ + "VOLK.TXT";
  const std::string copyName = text + ".~ZW";
  const std::string victim = dir_ + "victim.txt";
  struct Case {
    const char* what;
    std::function<bool()> plant;  // false: cannot be made here
    RecoveryFound found;
  };
  const Case cases[] = {
      {"link to a file",
       [&] {
         fs::create_symlink("victim.txt", copyName);
         return true;
       },
       RecoveryFound::kForeign},
      {"link to nothing",
       [&] {
         fs::create_symlink("x.dat", copyName);
         return true;
       },
       RecoveryFound::kForeign},
      {"folder", [&] { return fs::create_directory(copyName); }, RecoveryFound::kForeign},
      {"named pipe", [&] { return mkfifo(copyName.c_str(), 0600) == 0; }, RecoveryFound::kForeign},
      {"second name of a file",
       [&] {
         fs::create_hard_link(victim, copyName);
         return true;
       },
       RecoveryFound::kForeign},
      {"file of another user",
       [&] {
         Put(copyName, "fremd");
         return chown(copyName.c_str(), getuid() + 1, getgid()) == 0;  // as the superuser
       },
       RecoveryFound::kForeign},
      {"link at the note's name",
       [&] {
         fs::create_symlink("victim.txt", text + ".~ZI");
         return true;
       },
       RecoveryFound::kForeign},
      {"link at the name of a copy's note",
       [&] {
         Put(copyName, "gerettet");
         fs::create_symlink("victim.txt", text + ".~ZI");
         return true;
       },
       RecoveryFound::kForeign},
  };
  Put(text, "Text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(victim, "geheim");
    if (!c.plant()) {
      fs::remove_all(copyName);
      continue;
    }
    const auto before = fs::symlink_status(copyName).type();
    RecoveryCopy copy;
    copy.Attach(text);
    EXPECT_EQ(copy.Look(), c.found);
    EXPECT_EQ(copy.FoundName(), fs::is_symlink(text + ".~ZI") ? text + ".~ZI" : copyName);
    EXPECT_TRUE(copy.Kept());
    EXPECT_EQ(copy.ReadPath(), "");
    EXPECT_FALSE(copy.Write("getippt", StampOf(text)));
    copy.Remove();
    EXPECT_EQ(Get(victim), "geheim");
    EXPECT_FALSE(fs::exists(dir_ + "x.dat"));
    EXPECT_EQ(fs::symlink_status(copyName).type(), before);
    EXPECT_EQ(Get(text), "Text");
    fs::remove_all(copyName);
    fs::remove(text + ".~ZI");
  }

  // Not at the look, but before the copy is written: still left alone.
  RecoveryCopy copy;
  copy.Attach(text);
  EXPECT_EQ(copy.Look(), RecoveryFound::kNone);
  ASSERT_TRUE(copy.Write("eins", StampOf(text)));
  const std::string held = copy.ReadPath();
  ASSERT_EQ(fs::remove(copyName), true);
  fs::create_symlink("victim.txt", copyName);
  EXPECT_FALSE(copy.Write("zwei", StampOf(text)));
  copy.Remove();
  EXPECT_EQ(Get(victim), "geheim");
  EXPECT_TRUE(fs::is_symlink(copyName));
}

// A running program holds its copies: another (here another descriptor of
// the same file, as another program has) finds them in use.
TEST_F(RecoveryFilesTest, HeldCopyIsInUseForOthers) {
  const std::string text = dir_ + "KAP.TXT";
  Put(text, "alt");
  RecoveryCopy first, second;
  first.Attach(text);
  ASSERT_TRUE(first.Write("erste", StampOf(text)));
  second.Attach(text);
  EXPECT_EQ(second.Look(), RecoveryFound::kInUse);
  EXPECT_FALSE(second.Write("zweite", StampOf(text)));
  second.Remove();
  EXPECT_EQ(Get(first.Name()), "erste");

  // Let go, it can be taken; and the one who took it holds it now.
  first.Detach();
  EXPECT_EQ(second.Look(), RecoveryFound::kCurrent);
  first.Attach(text);
  EXPECT_EQ(first.Look(), RecoveryFound::kInUse);
  second.Detach();

  // A lock that another program took on a copy it left.
  const int fd = open(first.Name().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(first.Look(), RecoveryFound::kInUse);
  close(fd);
  EXPECT_EQ(first.Look(), RecoveryFound::kCurrent);
}

// A held copy is read as it was held, whatever comes to its name after.
TEST_F(RecoveryFilesTest, HeldCopyIsReadItselfAndNotThroughItsName) {
  const std::string text = dir_ + "KAP.TXT";
  Put(text, "alt");
  Put(dir_ + "victim.txt", "geheim");
  RecoveryCopy copy;
  copy.Attach(text);
  ASSERT_TRUE(copy.Write("gerettet", StampOf(text)));
  ASSERT_EQ(copy.Look(), RecoveryFound::kCurrent);
  fs::rename(copy.Name(), dir_ + "weg");
  fs::create_symlink("victim.txt", copy.Name());
  EXPECT_EQ(Get(copy.ReadPath()), "gerettet");
  std::string bytes;
  ASSERT_TRUE(copy.ReadAll(bytes));
  EXPECT_EQ(bytes, "gerettet");
  // The name is no longer the copy held: it is not removed.
  copy.Remove();
  EXPECT_TRUE(fs::is_symlink(copy.Name()));
}

}  // namespace
