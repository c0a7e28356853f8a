// Word wrap while typing: where a line breaks, what typing and pasting a
// long paragraph make of it (lines the formatter leaves as they are), the
// cursor through a break in a line's middle, the width of the topic, the
// key that switches it and the note of a full line without it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_project.h"
#include "tests/zweig/editor/edit_run_fixture.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"
#include "zweig/editor/editor_wrap.h"
#include "zweig/output/formatter.h"

namespace {

using Lines = EditRunTest::Lines;

TEST(WrapBreakTest, TheWordThatCrossesTheWidthMovesAndTheBlanksGo) {
  struct Case {
    const char* line;
    std::size_t width;
    bool found;
    std::string first, rest;
  };
  const Case cases[] = {
      {"ab cd ef", 8, false, "", ""},           // fits
      {"ab cd efg", 8, true, "ab cd", "efg"},   // the crossing word moves
      {"ab cd  efg", 8, true, "ab cd", "efg"},  // both blanks go
      {"ab cdefgh i", 8, true, "ab", "cdefgh i"},
      {"abcdefghij k", 8, true, "abcdefghij", "k"},  // a long first word stays alone
      {"abcdefghij", 8, false, "", ""},              // nowhere to break
      {"  abcdefghij", 8, false, "", ""},            // the indent is no break
      {"  ab cdefgh", 8, true, "  ab", "cdefgh"},
      {"ab cd ef  ", 8, false, "", ""},          // only blanks cross
      {"abcdefgh x", 8, true, "abcdefgh", "x"},  // an exact fit, as the formatter has it
  };
  for (const Case& c : cases) {
    const WrapBreak b = FindWrapBreak(c.line, c.width);
    EXPECT_EQ(b.found, c.found) << c.line;
    if (!b.found || !c.found) continue;
    const std::string line = c.line;
    EXPECT_EQ(line.substr(0, b.firstEnd), c.first) << c.line;
    EXPECT_EQ(line.substr(b.restStart), c.rest) << c.line;
  }
}

// A paragraph of about 1,000 characters: words of 1 to 14 letters,
// umlauts and ß among them, one blank between them.
std::string Paragraph() {
  const char* words[] = {"Die",         "K\x94nigin", "legt",  "im",
                         "Fr\x81hjahr", "ihre",       "Eier",  "in",
                         "Zellen",      "aus",        "Wachs", "und",
                         "ist",         "gro\xE1",    "a",     "Bienenk\x94niginnen",
                         "Honigwabe",   "\x84rger"};
  std::string text;
  for (unsigned i = 0; text.size() < 1000; ++i) {
    if (!text.empty()) text += ' ';
    text += words[(i * 7 + i / 3) % (sizeof words / sizeof words[0])];
  }
  return text;
}

class WrapTest : public EditRunTest {
 protected:
  void SetUp() override {
    EditRunTest::SetUp();
    Extras.wordWrap = true;
    ProgramEditor().settings.wrapWidth = 63;
  }
  // The text saved, formatted as F formats a topic of width 63, indent 0
  // and alignment L: true when the formatter left it as it was.
  bool FormatterKeepsIt() {
    EXPECT_TRUE(SaveTextFile("TEXT.TXT", ProgramEditor().text));
    const std::string saved = testproject::ReadBytes("TEXT.TXT");
    EXPECT_TRUE(FormatFile("", "TEXT.TXT", 63, 0, 'L'));
    return testproject::ReadBytes("TEXT.TXT") == saved;
  }
};

TEST_F(WrapTest, ATypedParagraphBreaksIntoLinesTheFormatterLeavesAsTheyAre) {
  Load({});
  steps_.Add(nullptr, Paragraph() + "\r\rEnde.\r");
  Run();
  const Lines lines = Text();
  ASSERT_GT(lines.size(), 15u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 63u) << line;
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], "Ende.");
  EXPECT_TRUE(FormatterKeepsIt());

  // Pasted, the same paragraph makes the same lines.
  const Lines typed = lines;
  ClearEditorBuffer(ProgramEditor());
  Load({});
  steps_.AddInput(nullptr, [] { HeadlessPushPaste(Paragraph() + "\r\rEnde.\r"); });
  pos_ = {};
  Run();
  EXPECT_EQ(Text(), typed);
}

TEST_F(WrapTest, TypingInsideALinePushesItsWordsAlongAndTheCursorKeepsItsPlace) {
  const std::string xs(40, 'x');
  Load({"Der Imker " + xs + " und die", "zweite Zeile"});
  pos_ = {5, 1, 1};  // before "Imker"
  steps_.Add(nullptr, "gute alte ");
  steps_.Add(
      [] {
        EXPECT_EQ(ProgramEditor().view.position->line, 1);
        EXPECT_EQ(ProgramEditor().view.position->column, 15) << "still before Imker";
      },
      "");
  // The words the wrap moved stay together on the line it made; a line of
  // the text itself is never joined.
  Run();
  EXPECT_EQ(Text(), (Lines{"Der gute alte Imker " + xs, "und die", "zweite Zeile"}));

  // At a line's end the word typed goes down, and the cursor with it.
  pos_ = {1, 2, 2};
  steps_.Add(nullptr,
             "\x11"
             "D "
             "Waben" +
                 std::string(60, 'y'));
  steps_.Add(
      [] {
        EXPECT_EQ(ProgramEditor().view.position->line, 3);
        EXPECT_EQ(ProgramEditor().view.position->column, 66);
      },
      "");
  Run();
  EXPECT_EQ(Text(), (Lines{"Der gute alte Imker " + xs, "und die", "Waben" + std::string(60, 'y'),
                           "zweite Zeile"}));
}

TEST_F(WrapTest, TheWidthIsTheTopicsAndCtrlQZSwitchesWrapOn) {
  Options.textWidth = 70;
  EXPECT_EQ(WrapWidthFor("dir/KAP1.TXT"), 70) << "no project: the global width";
  NewProjectTree(Options.projectName, "TEST");
  for (const auto& [file, width] : {std::pair{"KAP2.TXT", 40}, std::pair{"KAP1.TXT", 0}}) {
    TopicRecord record = NewTopicRecord("Kapitel");
    SetTopicFileName(record, file);
    record.width = static_cast<uint8_t>(width);
    ASSERT_TRUE(TreeAdd(ProjectTree, ProjectTree->root, true, &record, sizeof record));
  }
  EXPECT_EQ(WrapWidthFor("dir/kap2.txt"), 40) << "the topic's width, any case";
  EXPECT_EQ(WrapWidthFor("dir/KAP1.TXT"), 70) << "a width out of range: the global one";
  DropProjectTree();

  Extras.wordWrap = false;
  Load({});
  steps_.Add([] { EXPECT_EQ(ScreenRow(3).find("Umbruch"), std::string::npos); }, "\x11Z");
  steps_.Add(
      [] {
        EXPECT_NE(ScreenRow(3).find("Umbruch bei 63"), std::string::npos);
        EXPECT_NE(testproject::ReadBytes(kExtraSettingsFileName).find("Zeilenumbruch=ein\r\n"),
                  std::string::npos);
      },
      // A word longer than the width stands alone on its line.
      std::string(80, 'w') + " z");
  Run();
  EXPECT_EQ(Text(), (Lines{std::string(80, 'w'), "z"}));
}

TEST_F(WrapTest, WithoutWrapAFullLineBeepsAndSaysSo) {
  Extras.wordWrap = false;
  Load({std::string(255, 'a')});
  pos_ = {256, 1, 1};
  steps_.Add(nullptr, "b");
  steps_.Add([] { EXPECT_NE(ScreenRow(3).find("Zeile voll"), std::string::npos); }, "\x13");
  steps_.Add([] { EXPECT_EQ(ScreenRow(3).find("Zeile voll"), std::string::npos); }, "");
  Run();
  EXPECT_EQ(Text(), (Lines{std::string(255, 'a')}));
}

}  // namespace
