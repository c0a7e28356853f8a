// The tree view's help: F1's window of keys, the key hint on the status
// line, Home and End.
#include "zweig/tree_help.h"

#include <string>
#include <vector>

#include "outline_fixture.h"
#include "zweig/config/extra_settings.h"

namespace {

// Drives the tree view with scripted input and checks the screen it draws. Keys and WhenIdle steps
// are queued first, and ProjectEditor then works through them. A step runs its checks before its
// keys go in, so it sees the result of the previous step's keys. The script has to end with an Esc
// that leaves the tree view, so that ProjectEditor returns.
const std::string kF1 = Ext(scan::F1);
const std::string kHome = Ext(scan::Home);
const std::string kEnd = Ext(scan::End);
const std::string kPgDn = Ext(scan::PgDn);

class TreeHelpTest : public OutlineTest {
 protected:
  void TearDown() override {
    // Extras and the external menu are global and changed by tests here, so they are reset before
    // the next test.
    ResetExtraSettings();
    ClearExternalTables();
    OutlineTest::TearDown();
  }
};

TEST_F(TreeHelpTest, F1ShowsEveryKeyScrollsAndLeavesTheTreeAsItWas) {
  Build({{1, "A"}, {1, "B"}});
  const std::vector<std::string> lines = TreeHelpLines();
  ASSERT_GT(lines.size(), 17u) << "the window scrolls a longer list";
  Keys(kDown + kF1);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(kTreeHelpTitle));
        EXPECT_TRUE(
            OnScreen(" E                   Begriff einf\x81gen: (K)apitel oder (U)nterkapitel"));
        // The literal is split because a hex escape would also take in the "e" that follows.
        EXPECT_TRUE(
            OnScreen("Esc: schlie\xE1"
                     "en"));
        EXPECT_FALSE(OnScreen("Mausrad")) << "the last line is below the window";
      },
      kPgDn);
  WhenIdle([] { EXPECT_TRUE(OnScreen("Mausrad")); }, kEsc);
  WhenIdle(
      [] {
        EXPECT_FALSE(OnScreen(kTreeHelpTitle));
        EXPECT_EQ(HighlightedLine(), 2);
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());

  // Every key of the tree view has its line, the additions of ours too.
  for (const char* key :
       {" D ", " E ", " Esc ", " F1 ", " F2 ", " F3 ", " F6 ", " Pos1 / Ende ", " Doppelklick "}) {
    bool found = false;
    // The key must start the line, and its closing blank keeps " E " from matching " Esc ".
    for (const std::string& line : lines) found = found || line.find(key) == 0;
    EXPECT_TRUE(found) << key;
  }
}

TEST_F(TreeHelpTest, ManualIsNamedOnlyWhenTheExternalMenuOffersIt) {
  auto names = [] {
    for (const std::string& line : TreeHelpLines()) {
      if (line.find("Handbuch") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_FALSE(names());
  ExternalMenu.entries[0].program = "handbuch";
  ExternalMenu.count = 1;
  EXPECT_TRUE(names());
}

TEST_F(TreeHelpTest, HomeAndEndGoToTheFirstAndTheLastLine) {
  std::vector<std::pair<int, std::string>> many;
  for (int i = 0; i < 40; ++i) many.push_back({1, "Kapitel " + std::to_string(i)});
  Build(many);
  Keys(kEnd);
  WhenIdle(
      [] {
        // The root and 40 topics make 41 lines, but the window shows 21, so the last one stands at
        // the bottom.
        EXPECT_EQ(HighlightedLine(), 21);
        EXPECT_NE(ShownLine(21).find("Kapitel 39"), std::string::npos);
      },
      kHome);
  WhenIdle(
      [] {
        EXPECT_EQ(HighlightedLine(), 1);
        EXPECT_EQ(ShownLine(1).substr(0, 4), "DOKU");
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
}

TEST_F(TreeHelpTest, KeyHintOnlyWithItsSetting) {
  const std::string designedEnd = " Tiefe  20 ";
  WhenIdle(
      [&] {
        const std::string status = Row(25);
        const std::size_t end = status.find(designedEnd) + designedEnd.size();
        // With the setting off, the rest of the 80 columns stays blank.
        EXPECT_EQ(status.substr(end), std::string(80 - end, ' '));
        Extras.keyHint = true;
      },
      kF1);
  WhenIdle(nullptr, kEsc);  // the help window
  WhenIdle(
      [&] {
        const std::string status = Row(25);
        const std::size_t end = status.find(designedEnd) + designedEnd.size();
        EXPECT_EQ(status.substr(end, 9), " F1 Hilfe") << status;
      },
      kEsc);
  ProjectEditor(menus_.Funktionen());
}

}  // namespace
