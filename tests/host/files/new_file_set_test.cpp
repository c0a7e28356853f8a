#include "common/host/new_file_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace {

namespace fs = std::filesystem;
using testproject::Folder;
using testproject::ReadBytes;
using testproject::WriteBytes;

class NewFileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zw_newfileset_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_TRUE(files.Open(dir.string() + "/"));
  }
  void TearDown() override { fs::remove_all(dir); }

  // A finished file without a name holding bytes; skipped where the folder
  // cannot hold such files.
  bool Unnamed(UnnamedFile& file, std::string_view bytes) {
    if (!files.MakeUnnamed(file)) return false;
    file.Write(bytes);
    return file.Finish();
  }

  fs::path dir;
  NewFileSet files;
};

// Files without a name show nowhere until named; a name is never given over
// something that is there (a file in another case is another name here, a
// dangling link is something); every name given, linked, created or added,
// goes again with RemoveNames, and stays with KeepNames.
TEST_F(NewFileSetTest, NamesGivenTogetherAndTakenBackTogether) {
  WriteBytes(dir / "alt.txt", "alt");
  fs::create_symlink("nirgends", dir / "LINK.TXT");
  const auto before = Folder(dir);
  UnnamedFile eins, zwei, drei;
  if (!Unnamed(eins, "eins\r\n")) GTEST_SKIP() << "no files without a name here";
  ASSERT_TRUE(Unnamed(zwei, "zwei"));
  ASSERT_TRUE(Unnamed(drei, "drei"));
  EXPECT_EQ(Folder(dir), before);

  EXPECT_EQ(files.Name(eins,
                       "\x9A"
                       "BUNG.TXT"),
            NewFileSet::Named::Ok);  // CP437 in, UTF-8 on disk
  EXPECT_FALSE(eins.IsOpen());
  EXPECT_EQ(ReadBytes(dir / "ÜBUNG.TXT"), "eins\r\n");
  EXPECT_EQ(files.Name(zwei, "alt.txt"), NewFileSet::Named::Exists);
  EXPECT_EQ(files.Name(drei, "LINK.TXT"), NewFileSet::Named::Exists);
  EXPECT_EQ(ReadBytes(dir / "alt.txt"), "alt");
  EXPECT_EQ(files.Name(zwei, "ZWEI.TXT"), NewFileSet::Named::Failed);  // dropped above

  ASSERT_EQ(files.BeginNamed("VIER.TXT"), NewFileSet::Named::Ok);
  files.Write("vi");
  files.Write("er");
  EXPECT_TRUE(files.EndNamed());
  EXPECT_EQ(ReadBytes(dir / "VIER.TXT"), "vier");
  EXPECT_EQ(files.BeginNamed("alt.txt"), NewFileSet::Named::Exists);
  EXPECT_EQ(files.BeginNamed("LINK.TXT"), NewFileSet::Named::Exists);
  WriteBytes(dir / "FUENF.TXT", "anders gemacht");
  files.AddName("FUENF.TXT");
  EXPECT_EQ(files.NamesGiven(), 3u);
  files.RemoveNames();
  EXPECT_EQ(Folder(dir), before);
  EXPECT_EQ(fs::read_symlink(dir / "LINK.TXT"), "nirgends");

  UnnamedFile sechs;
  ASSERT_TRUE(Unnamed(sechs, "sechs"));
  EXPECT_EQ(files.Name(sechs, "SECHS.TXT"), NewFileSet::Named::Ok);
  files.KeepNames();
  files.RemoveNames();  // nothing left to take back
  EXPECT_EQ(ReadBytes(dir / "SECHS.TXT"), "sechs");
}

// A write that fails (a full disk) leaves nothing of its file, named or not.
TEST_F(NewFileSetTest, AFailedWriteLeavesNothing) {
  const auto before = Folder(dir);
  {
    FileSizeLimit limit(100);
    UnnamedFile file;
    if (files.MakeUnnamed(file)) {
      file.Write(std::string(200, 'x'));
      EXPECT_FALSE(file.Finish());
      EXPECT_FALSE(file.IsOpen());
    }
    ASSERT_EQ(files.BeginNamed("GROSS.TXT"), NewFileSet::Named::Ok);
    files.Write(std::string(200, 'x'));
    EXPECT_FALSE(files.EndNamed());
  }
  EXPECT_EQ(files.NamesGiven(), 0u);
  EXPECT_EQ(Folder(dir), before);
}

// As many as asked for, within the limit of open files less what the rest
// of the program keeps.
TEST(NewFileSetLimit, FilesThatMayBeHeldStayWithinTheLimit) {
  EXPECT_EQ(FilesThatMayBeHeld(10), 10u);
  EXPECT_EQ(FilesThatMayBeHeld(0), 0u);
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const std::size_t most = FilesThatMayBeHeld(std::size_t{1} << 30);
  EXPECT_GT(most, 0u);
  if (limit.rlim_max != RLIM_INFINITY) {
    EXPECT_LT(most, limit.rlim_max);
  }
}

}  // namespace
