// Shared helpers of the configuration tests: a fresh current directory per
// test, whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/file_faults.h"

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool FileExistsHere(const std::string& path) {
  return std::filesystem::exists(path);
}

// Runs each test in its own empty directory (zweig.opt lives in the current
// directory) and goes back afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = FastScratchBase() + "/zw_config_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// Headless screen and keyboard with every module of the UI at its start
// state, the default options and an empty working directory.
#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "tests/support/headless_session.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"

class HeadlessConfigTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    StartHeadlessSession();
  }
  void TearDown() override {
    EndHeadlessSession();
    TempDirTest::TearDown();
  }
};

// Characters of a screen row from column `col`, `n` cells.
inline std::string ScreenText(int row, int col = 1, int n = 80) {
  std::string s;
  for (int c = col; c < col + n; ++c) s += static_cast<char>(PeekChar(c, row));
  return s;
}

// The whole video memory (characters and attributes).
inline std::string ScreenBytes() {
  return std::string(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes);
}
