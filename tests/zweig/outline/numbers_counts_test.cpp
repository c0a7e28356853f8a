// Heading numbers in the tree view (F2) and the words-and-characters window
// (F3).
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/project/word_count.h"
#include "outline_fixture.h"
#include "zweig/config/extra_settings.h"
#include "zweig/output/print_file.h"
#include "zweig/topic_counts.h"

namespace {

using Topics = std::vector<std::pair<int, std::string>>;
using Numbered = std::vector<std::pair<std::string, std::string>>;  // number, heading

const std::string kF2 = Ext(scan::F2);
const std::string kF3 = Ext(scan::F3);

// B1 comes after A1 and A2 but must be 2.1, not 2.3: a level's count starts again below each new
// parent.
const Topics kFourLevels = {{1, "A"},   {2, "A1"}, {2, "A2"}, {3, "A2a"}, {4, "A2a1"},
                            {3, "A2b"}, {1, "B"},  {2, "B1"}, {1, "C"}};

// Empty lines stay in the result as empty strings; bytes after the last CR LF are dropped.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = bytes.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(bytes.substr(from, end - from));
  }
  return lines;
}

// "1.2 A2" -> {"1.2", "A2"}; the heading loses trailing points (the dot
// leaders of the contents).
std::pair<std::string, std::string> NumberAndHeading(const std::string& text) {
  // Extraction splits at blanks, so only the first word of a heading is kept and the rest of the
  // line is ignored. Headings compared this way must be single words.
  std::istringstream in(text);
  std::string number, heading;
  in >> number >> heading;
  while (!heading.empty() && heading.back() == '.') heading.pop_back();
  return {number, heading};
}

// Brings the numbers of the tree view and of the print file into one form, so that the two can be
// compared directly.
class NumbersTest : public OutlineTest {
 protected:
  std::vector<std::string> BuildLines(unsigned depth, bool numbers) {
    StringListHandle list = ListInit();
    EXPECT_TRUE(AppendTreeLines(list.get(), ProjectTree, Options.projectName, depth, numbers));
    return Lines(list.get());
  }
  // The topic lines of the tree view with numbers, guide characters taken off.
  Numbered TreeNumbers(unsigned depth) {
    Numbered out;
    const std::vector<std::string> lines = BuildLines(depth, true);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // A line of guides alone would give npos and make substr throw, so every topic read here
      // needs room for some text.
      const std::size_t text = lines[i].find_first_not_of(" \xC3\xC4\xC0\xB3");
      out.push_back(NumberAndHeading(lines[i].substr(text)));
    }
    return out;
  }
  // The numbered headings of the print file's table of contents.
  Numbered PrintNumbers(unsigned depth) {
    // The depth reaches CreatePrintFile through the global options and stays set after the call.
    Options.depth = static_cast<uint16_t>(depth);
    EXPECT_TRUE(CreatePrintFile());
    Numbered out;
    for (const std::string& line : SplitLines(ReadFileBytes(dir_ / "DOKU.CHP"))) {
      // Every line that is not empty is taken for an entry of the contents.
      if (!line.empty()) out.push_back(NumberAndHeading(line));
    }
    return out;
  }
};

TEST_F(NumbersTest, TreeShowsTheNumbersOfThePrintFileAtEveryDepth) {
  Build(kFourLevels);
  const Numbered all = {{"1", "A"},       {"1.1", "A1"},       {"1.2", "A2"},
                        {"1.2.1", "A2a"}, {"1.2.1.1", "A2a1"}, {"1.2.2", "A2b"},
                        {"2", "B"},       {"2.1", "B1"},       {"3", "C"}};
  // The fixed list comes first, since the loop below only shows that both sources agree, not that
  // they are right.
  EXPECT_EQ(TreeNumbers(20), all);
  for (unsigned depth : {20u, 3u, 2u, 1u}) {
    EXPECT_EQ(TreeNumbers(depth), PrintNumbers(depth)) << "depth " << depth;
  }
}

TEST_F(NumbersTest, NumberAndHeadingShareTheHeadingsRoom) {
  // One chain down to level 19, so line i shows level i, then a level 1 heading longer than its
  // room.
  Topics chain;
  for (int level = 1; level <= 19; ++level) chain.push_back({level, "abcdefgh"});
  chain.push_back({1, std::string(160, 'x')});
  Build(chain);
  const std::vector<std::string> off = BuildLines(20, false);
  const std::vector<std::string> on = BuildLines(20, true);
  ASSERT_EQ(on.size(), off.size());
  EXPECT_EQ(on[1], kTee + "1 abcdefgh");
  EXPECT_EQ(on[3], kBar + kGap + kEll + "1.1.1 abcdefgh");
  // Level 18 keeps two characters: the number's first two.
  EXPECT_EQ(on[18], kBar + std::string(64, ' ') + kEll + "1.");
  // 4 guide characters, 2 for the number and its blank, and 68 of the 160 x make 74.
  EXPECT_EQ(on[20], kEll + "2 " + std::string(68, 'x'));
  // No line runs past column 74, where a cut heading ends.
  for (std::size_t i = 0; i < on.size(); ++i) {
    // At four guide characters a level, level 19 needs 76 before any text, so such a line is held
    // to its length without numbers.
    EXPECT_LE(on[i].size(), std::max<std::size_t>(off[i].size(), 74)) << "line " << i;
  }
}

TEST_F(NumbersTest, F2SwitchesTheNumbersAndRemembersTheChoice) {
  Build({{1, "A"}, {2, "A1"}, {1, "B"}});
  Keys(kDown + kDown);
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(3), kBar + kEll + "A1" + std::string(66, ' '));
        EXPECT_FALSE(std::filesystem::exists(kExtraSettingsFileName)) << "nothing written yet";
      },
      kF2);
  WhenIdle(
      [this] {
        EXPECT_EQ(ShownLine(2).substr(0, 7), kTee + "1 A");
        EXPECT_EQ(ShownLine(3).substr(0, 14), kBar + kEll + "1.1 A1");
        EXPECT_EQ(ShownLine(4).substr(0, 7), kEll + "2 B");
        EXPECT_EQ(HighlightedLine(), 3) << "the selection stays";
        // The choice is in the file while the view is still open, not only after Esc.
        EXPECT_NE(ReadFileBytes(dir_ / kExtraSettingsFileName).find("Kapitelnummern=ein\r\n"),
                  std::string::npos);
      },
      kF2);
  WhenIdle(
      [this] {
        // All 76 columns are compared, so a leftover of "1.1 A1" would fail.
        EXPECT_EQ(ShownLine(3), kBar + kEll + "A1" + std::string(66, ' '));
        EXPECT_NE(ReadFileBytes(dir_ / kExtraSettingsFileName).find("Kapitelnummern=aus\r\n"),
                  std::string::npos);
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "zweig.opt")) << "the options stay untouched";
}

TEST_F(NumbersTest, F3ShowsTheCountsOfTopicSubtreeAndProject) {
  const std::vector<TreeNode*> nodes = Build({{1, "A"}, {2, "A1"}, {1, "B"}});
  SetTopicFileName(Record(nodes[0]), "A.TXT");
  // This file is never written: it adds nothing to the counts but is reported as missing.
  SetTopicFileName(Record(nodes[1]), "FEHLT.TXT");
  SetTopicFileName(Record(nodes[2]), "B.TXT");
  WriteFileBytes(dir_ / "A.TXT", "eins zwei\r\ndrei\r\n");
  WriteFileBytes(dir_ / "B.TXT", "f\x81nf sechs sieben acht neun zehn elf");
  // Words, then characters without line ends: A.TXT has 3 and 9 + 4 = 13, B.TXT has 7 and 36 with
  // its blanks, together 10 and 49.
  const std::vector<std::string> table =
      CountTableLines({{"Begriff", {3, 13}}, {"Teilbaum", {3, 13}}, {"Projekt", {10, 49}}});

  // Selects A, whose subtree holds A1 but not B.
  Keys(kDown);
  WhenIdle(nullptr, kF3);
  WhenIdle(
      [&] {
        EXPECT_TRUE(OnScreen(kCountsTitle));
        for (const std::string& line : table) EXPECT_TRUE(OnScreen(" " + line + " ")) << line;
        EXPECT_TRUE(OnScreen(" Datei: A.TXT "));
        EXPECT_TRUE(OnScreen(" Fehlende Dateien: 1 im Teilbaum, 1 im Projekt "));
      },
      " ");
  // This Down moves on to A1, so the next F3 meets the missing file and shows a message instead of
  // the table.
  WhenIdle([] { EXPECT_FALSE(OnScreen(kCountsTitle)) << "a key closes the window"; }, kDown);
  WhenIdle(nullptr, kF3);
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Datei FEHLT.TXT fehlt. ")); }, " ");
  Keys(kEsc);
  ProjectEditor(menus_.Funktionen());
}

}  // namespace
