/*
 * Sets HOME to one value after another and checks which folder HomeFolder gives: the directory
 * named, without trailing slashes, or the root when HOME is unset, empty, missing on disk or a
 * plain file.
 */
#include "common/host/folder_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

TEST(FolderTreeTest, HomeFolderFallsBackToTheRoot) {
  namespace fs = std::filesystem;
  const char* saved = std::getenv("HOME");
  char pattern[] = "/tmp/zw_home_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string home = pattern;
  std::ofstream(home + "/datei") << "x";
  fs::create_directory(home + "/Grüße");
  // An empty optional unsets HOME, unlike "". In the last case the literal is split because \xE1
  // would otherwise take the following e as a hex digit.
  struct {
    std::optional<std::string> value;
    std::string folder;
  } cases[] = {
      {home, home},
      {home + "//", home},
      {std::nullopt, "/"},
      {"", "/"},
      {home + "/fehlt", "/"},
      {home + "/datei", "/"},
      {"/", "/"},
      {home + "/Grüße", home + "/Gr\x81\xE1"
                               "e"},  // in CP437, as every path inside
  };
  for (const auto& c : cases) {
    if (c.value) {
      setenv("HOME", c.value->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(HomeFolder(), c.folder) << c.value.value_or("(unset)");
  }
  if (saved != nullptr) {
    setenv("HOME", saved, 1);
  } else {
    unsetenv("HOME");
  }
  fs::remove_all(home);
}

}  // namespace
