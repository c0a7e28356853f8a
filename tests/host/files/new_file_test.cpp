/*
 * Runs NewFile and ScratchDir on a real directory that the fixture makes for each test and removes
 * afterwards. The first test takes one NewFile from Create through Write and Close to Discard,
 * beside a second object whose Create calls do not succeed. The second test ties a scratch folder
 * to its object's scope. Results are checked on disk.
 */
#include "common/host/new_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/host/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/zw_newfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir_;
};

TEST_F(NewFileTest, MakesOnlyNewFilesAndRemovesOnlyItsOwn) {
  NewFile file;
  ASSERT_EQ(file.Create(dir_ + "NEU.TXT"), NewFile::Created::Ok);
  file.Write("eins\r\n");
  file.Write(std::string(300 * 1024, 'x'));  // larger than the buffer
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Get("NEU.TXT").size(), 6 + 300 * 1024);

  // An existing name, in any case, is refused and left alone, also by Discard.
  std::ofstream(dir_ + "alt.txt") << "alt";
  NewFile again;
  EXPECT_EQ(again.Create(dir_ + "ALT.TXT"), NewFile::Created::Exists);
  again.Discard();
  EXPECT_EQ(Get("alt.txt"), "alt");
  // The link's target does not exist, so a test that follows links would call the name free; the
  // link itself must count as taken.
  ASSERT_EQ(symlink("nirgends", (dir_ + "LINK.TXT").c_str()), 0);
  EXPECT_EQ(again.Create(dir_ + "LINK.TXT"), NewFile::Created::Exists);
  EXPECT_EQ(again.Create(dir_ + "fehlt/X.TXT"), NewFile::Created::Failed);

  // A file given up goes, written or not; so does one left open.
  file.Discard();
  // Discard removes the file even after a successful Close.
  EXPECT_FALSE(fs::exists(dir_ + "NEU.TXT"));
  {
    NewFile open;
    ASSERT_EQ(open.Create(dir_ + "OFFEN.TXT"), NewFile::Created::Ok);
    open.Write("x");
  }
  EXPECT_FALSE(fs::exists(dir_ + "OFFEN.TXT"));
}

TEST_F(NewFileTest, ScratchFolderGoesWithItsFiles) {
  std::string prefix;
  {
    ScratchDir scratch;
    ASSERT_TRUE(scratch.Create(dir_));
    prefix = scratch.Prefix();
    ASSERT_TRUE(prefix.starts_with(dir_ + ".") && prefix.ends_with("/")) << prefix;
    std::ofstream(prefix + "A.TXT") << "a";
    EXPECT_TRUE(fs::exists(prefix + "A.TXT"));
  }
  EXPECT_FALSE(fs::exists(prefix));
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
