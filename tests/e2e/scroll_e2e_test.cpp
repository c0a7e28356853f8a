// Scrolling the tree view and a text in the editor line by line, in tmux,
// under the terminal types whose descriptions differ in how they move rows
// (a scroll region, line insert and delete, background-colour erase or
// none): after every burst of keys the screen shows exactly the lines it
// should.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/project/topic_record.h"
#include "tests/e2e/tmux_terminal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTopics = 80;
constexpr int kTextLines = 150;

std::string TextLine(int n) {
  static const char* const kWords[] = {"Biene", "Wabe", "Honig", "Volk", "Linde", "Raps"};
  std::string line = "Zeile " + std::to_string(n) + ":";
  for (int i = 0; i < n % 8 + 2; ++i) line += std::string(" ") + kWords[(n + i) % 6];
  return line;
}

std::string Heading(int n) {
  return n == 1 ? "Der Text" : "Begriff " + std::to_string(n) + std::string(n % 5, '+');
}

class ScrollE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
    const char* dir = std::getenv("ZW_BIN_DIR");
    zweig_ = std::string(dir != nullptr && *dir != '\0' ? dir : ZW_BIN_DIR) + "/zweig";
    char pattern[] = "/tmp/zw_e2e_scroll_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::string tre, tin, text;
    for (int i = 1; i <= kTopics; ++i) {
      TopicRecord record = NewTopicRecord(Heading(i));
      if (i == 1) SetTopicFileName(record, "TEXT.TXT");
      tre.append(reinterpret_cast<const char*>(&record), sizeof record);
      tin += std::string("\x01\x00", 2);
    }
    for (int i = 1; i <= kTextLines; ++i) text += TextLine(i) + "\r\n";
    std::ofstream(folder_ / "ROLLEN.TRE", std::ios::binary) << tre;
    std::ofstream(folder_ / "ROLLEN.TIN", std::ios::binary) << tin;
    std::ofstream(folder_ / "TEXT.TXT", std::ios::binary) << text;
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // The tree's list rows 2..22 show the root's line or headings in order,
  // each after the tree's branch glyphs; true when they run on from the
  // heading `first` and the highlighted one is `selected`.
  static bool TreeShows(const Screen& s, int first, int selected) {
    for (int row = 2; row <= 22; ++row) {
      const int n = first + row - 2;
      const std::string text = s.Row(row);
      const std::string want = "\u2551 \u251c\u2500\u2500\u2500" + Heading(n);
      const std::string last = "\u2551 \u2514\u2500\u2500\u2500" + Heading(n);
      if (text.rfind(n == kTopics ? last : want, 0) != 0) return false;
      if (text.size() < 3 || text.substr(text.size() - 3) != "\u2551") return false;
      const bool lit = s.At(row, 6).style != s.At(row, 1).style;
      if (lit != (n == selected)) return false;
      // Blanks in the window's colour, as the frame: not the terminal's own.
      if (!lit && s.At(row, 70).style.bg != s.At(row, 0).style.bg) return false;
    }
    return true;
  }
  // The editor's text rows 3..22 show the lines from `first` on.
  static bool EditorShows(const Screen& s, int first) {
    for (int row = 3; row <= 22; ++row) {
      const std::string text = s.Row(row);
      if (text.rfind("\u2551" + TextLine(first + row - 3) + " ", 0) != 0) return false;
      if (text.substr(text.size() - 3) != "\u2551") return false;
      if (s.At(row, 77).style.bg != s.At(row, 0).style.bg) return false;
    }
    return true;
  }

  fs::path folder_;
  std::string zweig_;
};

TEST_F(ScrollE2eTest, TreeAndTextScrollLineByLineOnEveryTerminalType) {
  for (const char* type : {"xterm-256color", "screen", "tmux", "linux", "vt100"}) {
    SCOPED_TRACE(type);
    fs::remove(folder_ / "zweig.opt");
    TmuxTerminal term;
    ASSERT_TRUE(term.Start(folder_.string(), std::string("TERM=") + type + " " +
                                                 ShellQuote(zweig_) + " ROLLEN; sleep 60"));
    Screen screen;
    auto await = [&](const char* what, const std::function<bool(const Screen&)>& shows) {
      return term.WaitFor(shows, screen) ? testing::AssertionSuccess()
                                         : testing::AssertionFailure()
                                               << "waited for " << what << ":\n"
                                               << screen.Text();
    };
    ASSERT_TRUE(await("the tree", [](const Screen& s) { return s.Contains(" Projekt-Baum "); }));
    // Down to heading 30: the list has scrolled 10 lines, one at a time.
    for (int i = 0; i < 30; ++i) term.Keys({"Down"});
    ASSERT_TRUE(
        await("the tree scrolled down", [](const Screen& s) { return TreeShows(s, 10, 30); }));
    for (int i = 0; i < 25; ++i) term.Keys({"Up"});
    ASSERT_TRUE(await("the tree scrolled up", [](const Screen& s) { return TreeShows(s, 5, 5); }));
    for (int i = 0; i < 4; ++i) term.Keys({"Up"});
    term.Keys({"D"});
    ASSERT_TRUE(await("the text", [](const Screen& s) { return EditorShows(s, 1); }));
    // The cursor down to line 60, scrolling the last 41 lines one by one.
    for (int i = 0; i < 59; ++i) term.Keys({"C-x"});
    ASSERT_TRUE(await("the text scrolled down", [](const Screen& s) {
      return EditorShows(s, 42) && s.Contains("Zeile 60 ");
    }));
    for (int i = 0; i < 30; ++i) term.Keys({"C-e"});
    ASSERT_TRUE(await("the text scrolled up", [](const Screen& s) {
      return EditorShows(s, 30) && s.Contains("Zeile 30 ");
    }));
  }
}

}  // namespace
