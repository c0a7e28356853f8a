#include "tools/zwimport/texts_ahead.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/host/heap.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/project_out.h"

namespace {

namespace fs = std::filesystem;
using testproject::Folder;
using testproject::ReadBytes;
using zwimport::ImportedOutline;
using zwimport::ProjectBuilder;
using zwimport::TextsAhead;

class ZwImportAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zw_zwimport_ahead_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    home = fs::current_path();
    fs::current_path(dir);
    ResetHeap();
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }

  fs::path dir;
  fs::path home;
};

std::string Converted(std::string_view text) {
  std::string out;
  zwimport::ConvertText(text, true, [&out](std::string_view bytes) { out += bytes; });
  return out;
}

// A document of sections with texts of every kind of line end, long lines
// and characters to convert.
std::string Sections(int count) {
  std::string doc;
  for (int i = 0; i < count; ++i) {
    doc += "# Abschnitt " + std::to_string(i) + "\n\nText \xC3\xA4 " + std::to_string(i) +
           (i % 3 == 0 ? "\r\nzweite Zeile\r" : "\n") + std::string(i % 7 == 0 ? 300 : 10, 'x') +
           "\n\n";
  }
  return doc;
}

// Whatever the thread got to write ahead, however few files it may hold
// open, and however the naming and the writing meet, each text comes out as
// the naming would have written it; a text of other bytes, one passed over
// and one asked for after Discard are not taken.
TEST_F(ZwImportAheadTest, TextsWrittenAheadAreTheTextsNamed) {
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) {
    texts.push_back("Zeile " + std::to_string(i) + (i % 2 ? "\r\n" : "\n") +
                    std::string(i * 40, 'y'));
  }
  std::size_t rounds = 0;
  for (const std::size_t maxHeld : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    ++rounds;
    TextsAhead ahead(true, maxHeld);
    NewFileSet& files = ahead.Files();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ahead.Add(texts[i]);
      if (i % 10 == 0) std::this_thread::yield();
    }
    const std::string other = texts[5];
    std::size_t taken = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i == 7) continue;  // passed over
      const std::string name = "T" + std::to_string(i) + "_" + std::to_string(maxHeld) + ".TXT";
      UnnamedFile file;
      const std::string_view text = i == 5 ? std::string_view(other) : std::string_view(texts[i]);
      if (ahead.Take(i, text, file)) {
        ++taken;
        ASSERT_EQ(files.Name(file, name), NewFileSet::Named::Ok);
      } else {
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(files.BeginNamed(name), NewFileSet::Named::Ok);
        files.Write(Converted(texts[i]));
        ASSERT_TRUE(files.EndNamed());
      }
      EXPECT_EQ(ReadBytes(dir / name), Converted(texts[i])) << i;
      if (i == 40) ahead.Discard();
    }
    files.KeepNames();
    EXPECT_LE(taken, 39u);  // not 5 (other bytes), not 7, none after the Discard
    EXPECT_EQ(Folder(dir).size(), (texts.size() - 1) * rounds);
  }
}

// The project is the same whether its texts were written ahead while the
// document was read or all written when named.
TEST_F(ZwImportAheadTest, AheadOrNotTheSameProject) {
  const std::string doc = "Vorspann\n\n" + Sections(150) + "```\noffen bis zum Ende\n\n\n";
  std::vector<std::vector<std::pair<std::string, std::string>>> folders;
  for (const bool withAhead : {false, true}) {
    const fs::path sub = dir / (withAhead ? "mit" : "ohne");
    fs::create_directory(sub);
    fs::current_path(sub);
    {
      TextsAhead ahead(true);
      ImportedOutline outline;
      const zwimport::TextReady ready = [&](std::string_view text) { ahead.Add(text); };
      ASSERT_EQ(zwimport::ReadMarkdown(doc, "Vorwort", outline, {.pieceBytes = 700},
                                       withAhead ? ready : zwimport::TextReady{})
                    .status,
                zwimport::ReadResult::Status::Read);
      ProjectBuilder builder;
      ASSERT_EQ(builder.Plan(outline, "NEU"), ProjectBuilder::Outcome::Done);
      ASSERT_EQ(builder.Write(false, withAhead ? &ahead : nullptr), ProjectBuilder::Outcome::Done);
    }
    fs::current_path(dir);
    folders.push_back(Folder(sub));
  }
  EXPECT_EQ(folders[0].size(), 151u + 3u);
  EXPECT_EQ(folders[0], folders[1]);
}

// A text that cannot be written whole (a full disk) fails the import with
// its name, written ahead or not, and every name given before goes again.
TEST_F(ZwImportAheadTest, AFullDiskLeavesTheFolderAsItWas) {
  const std::string doc =
      Sections(40) + "# Gross\n\n" + std::string(5000, 'z') + "\n\n" + Sections(5);
  testproject::WriteBytes(dir / "alt.txt", "bleibt");
  const auto before = Folder(dir);
  for (const bool withAhead : {false, true}) {
    FileSizeLimit limit(4000);
    TextsAhead ahead(true);
    ImportedOutline outline;
    ASSERT_EQ(zwimport::ReadMarkdown(doc, "", outline, {},
                                     [&](std::string_view text) {
                                       if (withAhead) ahead.Add(text);
                                     })
                  .status,
              zwimport::ReadResult::Status::Read);
    ProjectBuilder builder;
    ASSERT_EQ(builder.Plan(outline, "NEU"), ProjectBuilder::Outcome::Done);
    EXPECT_EQ(builder.Write(false, withAhead ? &ahead : nullptr),
              ProjectBuilder::Outcome::WriteFailed);
    EXPECT_EQ(builder.FailedFile(), "GROSS.TXT");
    EXPECT_EQ(Folder(dir), before) << withAhead;
  }
}

// An ending signal at any moment of an import leaves the folder as it was
// or the whole project, never a part of it, and no file without its name:
// the moments are spread over the time a whole import takes here.
TEST_F(ZwImportAheadTest, SignalsLeaveAllOrNothing) {
  constexpr int kTexts = 2000;
  constexpr int kRuns = 6;
  testproject::WriteBytes(dir / "q.md", Sections(kTexts));
  const std::string program = std::string(ZW_BIN_DIR) + "/zwimport";
  using Clock = std::chrono::steady_clock;
  Clock::duration whole{};
  for (int run = 0; run <= kRuns; ++run) {
    const fs::path sub = dir / ("lauf" + std::to_string(run));
    fs::create_directory(sub);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(sub.c_str()) != 0 || freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
      execl(program.c_str(), "zwimport", "../q.md", "NEU", static_cast<char*>(nullptr));
      _exit(2);
    }
    if (run > 0) {
      std::this_thread::sleep_until(start + whole * run / kRuns);
      kill(child, SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (run == 0) whole = Clock::now() - start;  // the first one runs to its end
    std::size_t names = 0;
    bool tre = false;
    for (const auto& entry : fs::directory_iterator(sub)) {
      ++names;
      tre = tre || entry.path().filename() == "NEU.TRE";
    }
    if (run > 0 && names == 0) continue;
    EXPECT_EQ(names, kTexts + 3u) << run;
    EXPECT_TRUE(tre) << run;
    fs::remove_all(sub);
  }
}

}  // namespace
