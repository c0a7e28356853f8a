// The sources of the shipped documentation: the manual, which becomes the
// project DOKU in code page 437, and the manual pages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZW_SOURCE_DIR;

// Every character of the manual has a code of its own in CP437: the import
// would otherwise put a stand-in ("-" for a dash) or "?" in its place.
TEST(DocsTest, ManualHoldsOnlyCharactersOfCodePage437) {
  std::ifstream in(kSource / "docs" / "handbuch.md", std::ios::binary);
  ASSERT_TRUE(in) << "docs/handbuch.md";
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string_view rest = line;
    while (!rest.empty()) {
      const Utf8Step step = DecodeUtf8(rest);
      ASSERT_EQ(step.status, Utf8Step::Ok) << "line " << number << ": not UTF-8";
      // The symbols of the codes below 20h are characters too (§, ¶).
      const int code = UnicodeToCp437(step.ch);
      const bool character =
          code >= 0x20 ? code != 0x7F : code > 0 && !IsCp437TextControl(static_cast<uint8_t>(code));
      EXPECT_TRUE(character) << "line " << number << ": U+" << std::hex
                             << static_cast<unsigned>(step.ch) << " has no printable CP437 code";
      rest.remove_prefix(step.length);
    }
  }
}

// Every program the package installs has its manual page, and groff reads
// each without a warning.
TEST(DocsTest, EveryInstalledProgramHasAManualPageGroffReadsCleanly) {
  const char* const programs[] = {"zweig",    "zwshow",  "zwword",    "zwcopy",  "zwexport",
                                  "zwimport", "zwcheck", "zwversion", "install", "pro",
                                  "doku",     "toolb",   "handbuch"};
  const bool haveGroff = std::system("command -v groff >/dev/null 2>&1") == 0;
  for (const char* program : programs) {
    const fs::path page = kSource / "docs" / "man" / (std::string(program) + ".1");
    ASSERT_TRUE(fs::exists(page)) << page;
    if (!haveGroff) continue;
    // -k reads the page's coding line, -ww turns on every warning.
    const std::string command =
        "groff -k -man -Tutf8 -ww -z " + ShellQuote(page.string()) + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << ": " << output;
    EXPECT_EQ(output, "") << program;
  }
  if (!haveGroff) GTEST_SKIP() << "groff is not installed: the pages were not read";
}

}  // namespace
