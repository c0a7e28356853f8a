/*
 * Checks how a recovery copy is named, replaced and judged against its text file, using real files
 * in a directory of the test's own. The name from RecoveryFileName is the path handed to
 * WriteRecoveryFile; RecoveryIsCurrent then compares copy and text by their modification times.
 */
#include "common/host/recovery_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  std::string dir_;
};

TEST_F(RecoveryFilesTest, NamedAfterTheFileAsFoundAndReplacedWhole) {
  std::ofstream(dir_ + "kap1.txt") << "Text";
  const std::string copy = RecoveryFileName(dir_ + "KAP1.TXT");
  // Asked for KAP1.TXT, the name takes the spelling on disk, kap1.txt; where no file matches, the
  // given spelling stays.
  EXPECT_EQ(copy, dir_ + "kap1.txt.~ZW");
  EXPECT_EQ(RecoveryFileName(dir_ + "NEU.TXT"), dir_ + "NEU.TXT.~ZW");

  ASSERT_TRUE(WriteRecoveryFile(copy, "eins\r\nzwei"));
  ASSERT_TRUE(WriteRecoveryFile(copy, "drei"));
  EXPECT_EQ(Get(copy), "drei");
  EXPECT_FALSE(fs::exists(copy + ".$$$"));

  // A copy that cannot be written whole (a full disk) leaves the one there.
  {
    FileSizeLimit full(2);
    // The old "drei" must outlive this failure, so the copy may not be truncated before the new
    // text is complete.
    EXPECT_FALSE(WriteRecoveryFile(copy, "vier"));
  }
  EXPECT_EQ(Get(copy), "drei");
  EXPECT_EQ(Get(dir_ + "kap1.txt"), "Text");
}

TEST_F(RecoveryFilesTest, CurrentWhenNotOlderThanTheFile) {
  const std::string text = dir_ + "KAP.TXT";
  const std::string copy = text + ".~ZW";
  EXPECT_FALSE(RecoveryIsCurrent(copy, text));  // no copy
  std::ofstream(copy) << "x";
  EXPECT_TRUE(RecoveryIsCurrent(copy, text));  // no file: the copy is all there is
  std::ofstream(text) << "y";
  // Times are set by hand, since two quick writes could get equal or different stamps; a tie
  // counts as current.
  fs::last_write_time(copy, fs::last_write_time(text));
  EXPECT_TRUE(RecoveryIsCurrent(copy, text));
  fs::last_write_time(copy, fs::last_write_time(text) - std::chrono::seconds(1));
  EXPECT_FALSE(RecoveryIsCurrent(copy, text));
}

}  // namespace
