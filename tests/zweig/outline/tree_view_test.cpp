// Display lines of the tree view and the tree view's keys.
#include <string>
#include <vector>

#include "outline_fixture.h"

namespace {

using Topics = std::vector<std::pair<int, std::string>>;

// Pairs of level and heading in display order. A, A2 and B have children while A1, A2a, B1 and C
// have none, so a depth limit of 1 or 2 hides some children but not others.
const Topics kSmallTree = {{1, "A"}, {2, "A1"}, {2, "A2"}, {3, "A2a"},
                           {1, "B"}, {2, "B1"}, {1, "C"}};

class TreeLinesTest : public OutlineTest {
 protected:
  std::vector<std::string> BuildLines(unsigned depth) {
    StringListHandle list = ListInit();
    EXPECT_TRUE(AppendTreeLines(list.get(), ProjectTree, Options.projectName, depth));
    return Lines(list.get());
  }
};

TEST_F(TreeLinesTest, GuideCharactersAndMarkerPerDepth) {
  Build(kSmallTree);
  struct Case {
    unsigned depth;
    std::vector<std::string> lines;
  };
  // A topic with a later sibling gets kTee, the last one kEll. Ahead of that stands one guide per
  // ancestor: kBar if that ancestor has a later sibling, kGap if not. A2a has A (followed by B)
  // and A2 (last), hence bar, gap, ell. The \x10 marker appears only where the depth hides
  // children: at depth 2 on A2 but not on B, whose only child is still shown.
  const std::vector<Case> cases = {
      {20,
       {"DOKU", kTee + "A", kBar + kTee + "A1", kBar + kEll + "A2", kBar + kGap + kEll + "A2a",
        kTee + "B", kBar + kEll + "B1", kEll + "C"}},
      {2,
       {"DOKU", kTee + "A", kBar + kTee + "A1", kBar + kEll + "A2 \x10", kTee + "B",
        kBar + kEll + "B1", kEll + "C"}},
      {1, {"DOKU", kTee + "A \x10", kTee + "B \x10", kEll + "C"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildLines(c.depth), c.lines) << "depth " << c.depth;
  }
}

TEST_F(TreeLinesTest, ProjectWithoutTopicsShowsOnlyItsName) {
  EXPECT_EQ(BuildLines(20), std::vector<std::string>{"DOKU"});
}

// The guide takes 4 columns, so 70 characters of heading end the text at column 74. That leaves 2
// of the 76 columns for a marker.
TEST_F(TreeLinesTest, LongHeadingIsCutToSeventyOnLevelOne) {
  Build({{1, std::string(160, 'x')}});
  const std::vector<std::string> lines = BuildLines(20);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], kEll + std::string(70, 'x'));
}

// Every level adds 4 columns of guides, so the room for the heading shrinks until nothing is left.
// Level 17 has 16 ancestors: 64 + 4 for its own guide + 6 characters = 74. Level 18 has 68 + 4 + 2
// = 74. From level 19 on only 76 blanks remain.
TEST_F(TreeLinesTest, DeepestLevelsKeepTwoCharactersThenNone) {
  Topics chain;
  for (int level = 1; level <= 20; ++level) chain.push_back({level, "abcdefgh"});
  Build(chain);

  std::vector<std::string> lines = BuildLines(20);
  // The project line plus 20 topics, so the index into lines equals the level.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[17], std::string(64, ' ') + kEll + "abcdef") << "level 17 keeps 6";
  EXPECT_EQ(lines[18], std::string(68, ' ') + kEll + "ab") << "level 18";
  EXPECT_EQ(lines[19], std::string(76, ' ')) << "level 19: no guide, no heading";
  EXPECT_EQ(lines[20], std::string(76, ' ')) << "level 20";

  // The marker may take two columns beyond the heading's end.
  lines = BuildLines(18);
  ASSERT_EQ(lines.size(), 19u);
  // 68 + 4 + 2 characters of heading, then the blank and the marker: exactly 76.
  EXPECT_EQ(lines[18], std::string(68, ' ') + kEll + "ab \x10");
}

TEST_F(TreeLinesTest, BuildStopsAtTheFirstLineTheHeapRefuses) {
  Topics many;
  for (int i = 0; i < 200; ++i) many.push_back({1, "Kapitel " + std::to_string(i)});
  Build(many);
  StringListHandle list = ListInit();
  ASSERT_NE(list, nullptr);
  SetHeapCapacity(HeapInUse() + static_cast<std::size_t>(HeapReserve) + 2000);
  EXPECT_FALSE(AppendTreeLines(list.get(), ProjectTree, Options.projectName, 20));
  const std::vector<std::string> lines = Lines(list.get());
  ASSERT_GT(lines.size(), 1u);
  ASSERT_LT(lines.size(), 201u);
  // The lines that fitted are the leading ones, without gaps.
  EXPECT_EQ(lines.back(), kTee + "Kapitel " + std::to_string(lines.size() - 2));
}

// ---- the tree view with its keys

TEST_F(OutlineTest, RightArrowShowsTheNextLevelAndKeepsTheSelection) {
  Build({{1, "A"}, {2, "A1"}, {1, "B"}});
  Options.depth = 1;
  const std::size_t heapBefore = HeapInUse();
  Keys(kDown + kRight);
  WhenIdle(
      [] {
        EXPECT_EQ(Options.depth, 2);
        EXPECT_EQ(ShownLine(2), kTee + "A" + std::string(71, ' '));
        EXPECT_EQ(ShownLine(3), kBar + kEll + "A1" + std::string(66, ' '));
        EXPECT_EQ(HighlightedLine(), 2);
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
  EXPECT_EQ(TreeWindow(), nullptr);
  EXPECT_EQ(TreeLines(), nullptr);
  EXPECT_EQ(HeapInUse(), heapBefore) << "the display list is released";
}

TEST_F(OutlineTest, DepthStaysBetweenOneAndTwenty) {
  Build({{1, "A"}});
  Options.depth = 19;
  std::string right, left;
  for (int i = 0; i < 3; ++i) right += kRight;
  for (int i = 0; i < 25; ++i) left += kLeft;
  Keys(right);
  WhenIdle([] { EXPECT_EQ(Options.depth, 20); }, left);
  WhenIdle([] { EXPECT_EQ(Options.depth, 1); }, kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(OutlineTest, HidingTheSelectedLevelSelectsTheLastLine) {
  Build({{1, "A"}, {2, "A1"}, {3, "A1a"}, {1, "B"}});
  Options.depth = 3;
  Keys(kDown + kDown + kDown);
  WhenIdle([] { EXPECT_EQ(HighlightedLine(), 4); }, kLeft);
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(3).substr(0, 12), kBar + kEll + "A1 \x10");
        EXPECT_EQ(HighlightedLine(), 4);
        EXPECT_EQ(ShownLine(4).substr(0, 5), kEll + "B");
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(OutlineTest, LetterKeyAndFunctionMenuRunTheSameFunction) {
  const std::string rootMessage = "Die Wurzel l\x84\xE1t sich nicht bearbeiten";
  Keys("d");
  ExpectMessage(rootMessage);
  Keys(kEnter);
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Funktionen ")); }, kEnter);  // " Datei bearbeiten"
  ExpectMessage(rootMessage);
  Keys(kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(OutlineTest, ChangedTreeIsShownWithTheNewTopicSelected) {
  Build({{1, "A"}});
  Keys("e");
  Keys("u");
  Keys("Neu" + kEnter);
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(2).substr(0, 7), kTee + "Neu");
        EXPECT_EQ(ShownLine(3).substr(0, 5), kEll + "A");
        EXPECT_EQ(HighlightedLine(), 2);
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
}

// Display line k of the tree window is on screen row 2 + k; the window
// covers rows 2-24 between the title and the status line.
TEST_F(OutlineTest, MouseSelectsLinesOpensTheMenuAndScrolls) {
  Build({{1, "A"}, {2, "A1"}, {1, "B"}});
  WhenIdleInput(nullptr, [] { PushClick(20, 2 + 4); });  // B
  // Outside the window's interior: the title row, the status line, the frame.
  WhenIdleInput([] { EXPECT_EQ(HighlightedLine(), 4); },
                [] {
                  PushClick(20, 1);
                  PushClick(20, 25);
                  PushClick(1, 2 + 3);
                  PushClick(20, 2 + 5);  // below the last line
                });
  // A click on the line already highlighted opens the function menu.
  WhenIdleInput(
      [] {
        EXPECT_EQ(HighlightedLine(), 4);
        EXPECT_FALSE(OnScreen(" Funktionen "));
      },
      [] { PushClick(20, 2 + 4); });
  // The function menu is the active window now: a click on the tree beside
  // it does nothing. Esc closes the menu; the second click of that double
  // click then only selects A1 in the tree.
  WhenIdleInput(
      [] {
        EXPECT_TRUE(OnScreen(" Funktionen "));
        EXPECT_EQ(HighlightedLine(), 4);
      },
      [] {
        PushClick(20, 2 + 3);
        HeadlessPushKeys(kEsc);
        PushClick(20, 2 + 3, 100);
      });
  WhenIdleInput(
      [] {
        EXPECT_FALSE(OnScreen(" Funktionen "));
        EXPECT_EQ(HighlightedLine(), 3);
      },
      [] { PushWheel(true, 40, 12); });
  WhenIdleInput([] { EXPECT_EQ(HighlightedLine(), 1); }, [] { PushWheel(false, 40, 12); });
  WhenIdle([] { EXPECT_EQ(HighlightedLine(), 4); }, kEsc);
  ProjectEditor(menus_.Funktionen());
}

// A double click opens the topic's text, on a line highlighted before or
// not (the topics here have no file: D says so); on the root line, which
// has no text, it opens the function menu.
TEST_F(OutlineTest, DoubleClickOpensTheTopicsText) {
  Build({{1, "A"}, {1, "B"}});
  WhenIdleInput(nullptr, [] { PushDoubleClick(20, 2 + 3); });  // B
  ExpectMessage("Es ist noch keine Datei angegeben worden");
  WhenIdleInput([] { EXPECT_EQ(HighlightedLine(), 3); }, [] { PushDoubleClick(20, 2 + 3); });
  ExpectMessage("Es ist noch keine Datei angegeben worden");
  WhenIdleInput(nullptr, [] { PushDoubleClick(20, 2 + 1); });
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Funktionen ")); }, kEsc);
  Keys(kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(OutlineTest, TreeViewWithoutMemoryForItsLinesShowsTheMessage) {
  std::vector<std::pair<int, std::string>> many;
  for (int i = 0; i < 200; ++i) many.push_back({1, "Kapitel " + std::to_string(i)});
  Build(many);
  const std::size_t heapBefore = HeapInUse();
  SetHeapCapacity(heapBefore + 80 * 23 * 2 + kWindowRecordBytes +
                  static_cast<std::size_t>(HeapReserve) + 2000);
  ExpectMessage(kTreeMemoryMessage);
  ProjectEditor(menus_.Funktionen());
  EXPECT_EQ(TreeWindow(), nullptr);
  EXPECT_EQ(HeapInUse(), heapBefore);
}

}  // namespace
