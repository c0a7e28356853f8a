// Find and replace of the editor: the line searches, the option letters and
// the find, replace and repeat commands on a small text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/headless_session.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_find.h"
#include "zweig/editor/editor_view.h"

namespace {

// Checks searching in layers: first the line searches, which return a 1-based column or 0 for no
// match, then the option letters, then the search, find, replace and repeat commands on a small
// text in a headless screen. The command tests put their text into the shared program editor
// through Open, queue the answers to the prompts before the command starts, and then compare the
// cursor, the lines and the screen cells. Settings last from one command to the next within a
// test, and the repeat command works from them. The tables label a failure with the case's name or
// its input.
struct LineSearchCase {
  const char* name;
  std::string pattern;
  std::string text;
  // The 1-based start column for FindForward; for FindBackward the last column a match may cover.
  int fromOrLimit;
  bool ignoreCase;
  int expected;
};

// The search starts at the given column itself: "der" in "der oder" is found at 6 from column 2
// and also from 6, but not from 7. An empty pattern matches at the start column up to one past the
// end, so in "abc" column 4 still matches and 5 gives 0. Ignoring case folds only a-z, on both
// sides.
TEST(FindForwardTest, FindsTheFirstMatchAtOrAfterFrom) {
  const LineSearchCase cases[] = {
      {"at start", "der", "der oder", 1, false, 1},
      {"inside a word", "der", "der oder", 2, false, 6},
      {"from the match itself", "der", "der oder", 6, false, 6},
      {"none after from", "der", "der oder", 7, false, 0},
      {"at the very end", "er", "der oder", 7, false, 7},
      {"pattern longer than text", "oder", "der", 1, false, 0},
      {"pattern equals text", "der", "der", 1, false, 1},
      {"from beyond the text", "a", "abc", 10, false, 0},
      {"empty text", "a", "", 1, false, 0},
      {"case differs", "DER", "der", 1, false, 0},
      {"ignore case folds a-z", "DER", "der", 1, true, 1},
      {"ignore case folds the pattern too", "der", "DeR", 1, true, 1},
      {"umlauts are not folded", "\x84", "\x8E", 1, true, 0},
      {"umlaut found as itself", "\x84", "x\x84", 1, true, 2},
      {"no folding of [ and {", "[", "{", 1, true, 0},
      {"bytes above 127", "\xE1\xFF", "a\xE1\xFF", 1, false, 2},
      {"empty pattern at from", "", "abc", 2, false, 2},
      {"empty pattern one past the end", "", "abc", 4, false, 4},
      {"empty pattern beyond", "", "abc", 5, false, 0},
      {"empty pattern in empty text", "", "", 1, false, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindForward(c.pattern, c.text, c.fromOrLimit, c.ignoreCase), c.expected) << c.name;
  }
}

// The limit applies to the end of the match, not its start: in "xabxab" the second "ab" covers
// columns 5 and 6, so limit 5 gives 2 and limit 6 gives 5. An empty pattern ends one column before
// it starts, so limit 2 gives 3. A limit beyond the line acts like the line's end.
TEST(FindBackwardTest, FindsTheLastMatchEndingByLimit) {
  const LineSearchCase cases[] = {
      {"limit 0", "a", "aaa", 0, false, 0},
      {"ends exactly at limit", "ab", "xabxab", 3, false, 2},
      {"second ends beyond limit", "ab", "xabxab", 5, false, 2},
      {"both end by limit", "ab", "xabxab", 6, false, 5},
      {"match at 2 ends by 4", "abc", "xabcx", 4, false, 2},
      {"match at 2 ends at 5", "abcd", "xabcd", 4, false, 0},
      {"limit far beyond the line", "ab", "xabxab", 255, false, 5},
      {"overlapping matches", "aa", "aaaa", 4, false, 3},
      {"ignore case", "AB", "xabxAb", 255, true, 5},
      {"case differs", "AB", "xabxab", 255, false, 0},
      {"umlaut not folded", "\x94", "\x99", 255, true, 0},
      {"empty pattern", "", "abc", 2, false, 3},
      {"empty pattern, limit beyond", "", "abc", 255, false, 4},
      {"no match", "z", "abc", 3, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindBackward(c.pattern, c.text, c.fromOrLimit, c.ignoreCase), c.expected) << c.name;
  }
}

// Letters count in either case and in any order, repeats change nothing, and characters that are
// no option are skipped, so "x1 ?U" equals "u".
TEST(SearchOptionsTest, DecodesTheOptionLetters) {
  struct Case {
    std::string letters;
    SearchOptions expected;
  };
  const Case cases[] = {
      {"", {}},
      {"u", {.ignoreCase = true}},
      {"W", {.wholeWords = true}},
      {"b", {.backward = true}},
      {"G", {.global = true}},
      {"n", {.noQuery = true}},
      {"gnbuw", {true, true, true, true, true}},
      {"x1 ?U", {.ignoreCase = true}},
      {"\x81\x9A", {}},  // ue and UE are not letters of the table
      {"GG", {.global = true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeSearchOptions(c.letters), c.expected) << c.letters;
  }
}

using Lines = std::vector<std::string>;

constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
// Ctrl with a letter gives the letter's place in the alphabet: R is 18, U is 21.
constexpr char kCtrlR = 18;
constexpr char kCtrlU = 21;

// The editing window's inner area starts at screen row 3, column 2; window
// row 1 is the status line, text row r is screen row 3 + r.
std::string WindowRow(int windowRow, int length = 78) {
  std::string out;
  // By default columns 2 to 79, the cells between the left and right border of the window.
  for (int col = 2; col < 2 + length; ++col) {
    out.push_back(static_cast<char>(PeekChar(col, 2 + windowRow)));
  }
  return out;
}

// Gives each test a fresh headless session and drives the commands directly, without the editor
// loop. The commands move pos_, which Open hands to the view, so the tests read the cursor from
// there.
class FindCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
    steps_.Install();
  }
  void TearDown() override {
    // Fails the test if a scripted step was never reached, for example because a message did not
    // wait for a key.
    EXPECT_TRUE(steps_.Done());
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    // The window is closed while the session it was opened in still runs.
    CloseWindow(window_);
    EndHeadlessSession();
  }

  // Opens the editing window over the text at column, line, row.
  void Open(const Lines& lines, int column = 1, int line = 1, int row = 1) {
    // Drops the text of the case before, so that a table can call Open for every row. The null
    // test in the loop below needs first to be null after this.
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    EditorLine* last = nullptr;
    for (const std::string& s : lines) {
      ASSERT_TRUE(InsertLineAfter(ProgramEditor(), last, NewLineText(ProgramEditor(), s)));
      if (ProgramEditor().text.first == nullptr) ProgramEditor().text.first = last;
    }
    // Opened once per test and used again; ClrScr removes what the last case left in it.
    if (window_ == nullptr) window_ = OpenWindow(1, 2, 80, 23, 7, " TEST ");
    ClrScr();
    pos_.column = static_cast<uint16_t>(column);
    pos_.line = static_cast<uint16_t>(line);
    pos_.row = static_cast<uint16_t>(row);
    AttachView(ProgramEditor(), ProgramEditor().text, pos_, 78, 21, true);
  }

  Lines Text() {
    // The line under the cursor is edited in the view's line buffer, so it has to be stored before
    // the list shows the current text.
    WriteBack(ProgramEditor());
    Lines out;
    for (EditorLine* l = ProgramEditor().text.first; l != nullptr; l = l->next) {
      out.emplace_back(LineString(l->text));
    }
    return out;
  }

  // Line number, column and row of the cursor, and whether current matches.
  void ExpectCursor(int line, int column, int row) {
    EXPECT_EQ(pos_.line, line);
    EXPECT_EQ(pos_.column, column);
    EXPECT_EQ(pos_.row, row);
    EditorLine* l = ProgramEditor().text.first;
    for (int n = 1; n < line && l != nullptr; ++n) l = l->next;
    EXPECT_EQ(ProgramEditor().view.current, l);
    // Compares the working copy with the stored line. After a change to the text, call Text()
    // first, since its WriteBack brings the two together.
    EXPECT_EQ(ProgramEditor().view.lineBuffer, LineString(l->text));
  }

  IdleSteps steps_;
  WindowHandle window_;
  EditPosition pos_;
};

// The first key decides what happens to the previous text: Ctrl-R keeps it for editing, other keys
// replace it. With "old", Ctrl-R, Backspace and X give "olX". Input ends at Enter or when the 32nd
// character is typed; a text of 32 characters kept by Ctrl-R does not end it, so it can still be
// shortened.
TEST_F(FindCommandTest, ReadPromptStringEditsTheTarget) {
  struct Case {
    const char* name;
    std::string previous;
    std::string keys;
    std::string expected;
    std::string shown;  // behind "Suchen: "
  };
  const Case cases[] = {
      {"typed and ended by Enter", "old", "abc\r", "abc", "abc"},
      {"Enter first empties", "old", "\r", "", ""},
      {"Backspace first empties", "old", "\b", "", ""},
      {"Ctrl-Z first empties", "old", "\x1A", "", ""},
      {"Ctrl-R keeps the previous text for editing", "old", "\x12\bX\r", "olX", "olX"},
      {"Backspace erases on the screen", "", "abc\b\b\r", "a", "a  "},
      {"control keys after the first are ignored", "",
       "a\x01\x1B"
       "b\r",
       "ab", "ab"},
      {"a control key as the first is kept", "", "\x01x\r", "\x01x", "\x01x"},
      {"32 characters end without Enter", "", std::string(32, 'q'), std::string(32, 'q'),
       std::string(32, 'q')},
      {"Ctrl-R on 32 characters reads one more key", std::string(32, 'q'), "\x12\b\r",
       std::string(31, 'q'), std::string(31, 'q') + " "},
  };
  Open({"text"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = c.previous;
    GotoXY(1, 1);
    // The label is written here because ReadPromptString only handles the input behind it.
    CrtWrite("Suchen: ");
    ClrEol();
    HeadlessPushKeys(c.keys);
    ReadPromptString(ProgramEditor(), target);
    EXPECT_EQ(target, c.expected);
    // Nothing left over means that input ended at the last key of the case and not before.
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    // The label takes 8 cells; the one extra cell must be blank, which shows that nothing stands
    // behind the text.
    EXPECT_EQ(WindowRow(1, 8 + static_cast<int>(c.shown.size()) + 1), "Suchen: " + c.shown + " ");
  }
}

// Forward, a match at the cursor itself counts. Backward, the match must end before the cursor:
// from column 5 "abc" at 2 ends at 4 and is found, while "abcd" ends at 5 and is not. From column
// 1 nothing fits on the line, so the search goes on in the previous one. Whole words look at the
// neighbours on both sides, where letters, umlauts, sharp s and digits reject a match and a hyphen
// does not.
TEST_F(FindCommandTest, SearchTextTable) {
  struct Case {
    const char* name;
    Lines text;
    int column, line, row;
    std::string pattern;
    std::string letters;
    bool found;
    int foundLine, foundColumn;
  };
  const Lines derOder = {"der oder", "oder", "x der"};
  const Case cases[] = {
      {"a match at the cursor itself", derOder, 1, 1, 1, "der", "", true, 1, 1},
      {"plain search finds der inside oder", derOder, 2, 1, 1, "der", "", true, 1, 6},
      {"whole words skip der inside oder", derOder, 2, 1, 1, "der", "w", true, 3, 3},
      {"whole words at the cursor", derOder, 1, 1, 1, "der", "W", true, 1, 1},
      {"sharp s is a word character",
       {"\xE1"
        "der der"},
       1,
       1,
       1,
       "der",
       "w",
       true,
       1,
       6},
      {"an umlaut behind rejects", {"der\x84 der"}, 1, 1, 1, "der", "w", true, 1, 6},
      {"a digit behind rejects", {"der1 der"}, 1, 1, 1, "der", "w", true, 1, 6},
      {"the last character behind rejects", {"der1", "der"}, 1, 1, 1, "der", "w", true, 2, 1},
      {"a hyphen is no word character", {"x-der-y"}, 1, 1, 1, "der", "w", true, 1, 3},
      {"case differs without U", {"DER", "der"}, 1, 1, 1, "der", "", true, 2, 1},
      {"U finds capitals", {"DER", "der"}, 1, 1, 1, "der", "u", true, 1, 1},
      {"U does not fold umlauts",
       {"GR\x8E"
        "SER",
        "gr\x84ser"},
       1,
       1,
       1,
       "gr\x84ser",
       "u",
       true,
       2,
       1},
      {"U folds the letters around an umlaut",
       {"GR\x84SER"},
       1,
       1,
       1,
       "gr\x84ser",
       "u",
       true,
       1,
       1},
      {"nothing found", derOder, 1, 1, 1, "xyz", "", false, 1, 1},
      {"nothing found after the cursor", derOder, 4, 3, 3, "der", "", false, 3, 4},
      {"backward from column 1 starts on the previous line",
       {"ab", "ab"},
       1,
       2,
       2,
       "ab",
       "b",
       true,
       1,
       1},
      {"backward: match at 2 ends by 4", {"xabcx"}, 5, 1, 1, "abc", "b", true, 1, 2},
      {"backward: match at 2 ends at 5", {"xabcd", "z"}, 5, 1, 1, "abcd", "B", false, 1, 5},
      {"backward takes the last match", {"ab ab ab"}, 8, 1, 1, "ab", "b", true, 1, 4},
      {"backward whole words", {"der oder x"}, 11, 1, 1, "der", "bw", true, 1, 1},
      {"a match in a later line of the same text",
       {"a", "b", "c", "b"},
       1,
       3,
       3,
       "b",
       "",
       true,
       4,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.column, c.line, c.row);
    ProgramEditor().settings.searchText = c.pattern;
    ProgramEditor().settings.options = DecodeSearchOptions(c.letters);
    // SearchText puts the cursor on the start of the match; moving behind it is left to the find
    // command. Without a match the cursor stays, so those rows expect their own start position.
    EXPECT_EQ(SearchText(ProgramEditor()), c.found);
    EXPECT_EQ(pos_.line, c.foundLine);
    EXPECT_EQ(pos_.column, c.foundColumn);
    EXPECT_LE(pos_.row, pos_.line);
    EXPECT_EQ(ProgramEditor().view.lineBuffer, c.text[c.foundLine - 1]);
  }
}

TEST_F(FindCommandTest, FindMovesTheViewToTheMatch) {
  Lines text;
  for (int i = 1; i <= 60; ++i) text.push_back("line " + std::to_string(i));
  text[49] = std::string(95, '.') + "ziel";  // line 50, match at column 96
  Open(text);
  // Two prompts are answered: the search text, and the options with a plain Enter for none.
  HeadlessPushKeys("ziel\r\r");
  RunFind(ProgramEditor(), true);
  // Behind the match, in the lowest cursor row, scrolled so the match shows.
  ExpectCursor(50, 100, 19);
  // The match starts at column 96 and the view is 78 wide. An offset of 18 shows columns 19 to 96,
  // so only the "z" of "ziel" is visible, in the last cell behind 77 dots.
  EXPECT_EQ(ProgramEditor().view.hOffset, 96 - 78);
  EXPECT_EQ(WindowRow(1 + 19), std::string(95 - 18, '.') + "z");
  EXPECT_EQ(WindowRow(1 + 18), std::string(78, ' '));   // line 49, scrolled out
  EXPECT_EQ(WindowRow(1 + 1, 8), std::string(8, ' '));  // line 32 at the top
  // The prompt row shows the status line again.
  EXPECT_EQ(WindowRow(1, 25), "   Zeile      Spalte     ");
  // This flag makes the next repeat a find and not a replace.
  EXPECT_FALSE(ProgramEditor().settings.lastSearchWasReplace);
}

TEST_F(FindCommandTest, WholeWordFindAndItsRepetition) {
  Open({"der oder", "oder", "ein der da", "Ende"});
  HeadlessPushKeys("der\rw\r");
  RunFind(ProgramEditor(), true);
  ExpectCursor(1, 4, 1);
  EXPECT_EQ(ProgramEditor().settings.optionText, "w");
  RepeatLastSearch(ProgramEditor());
  ExpectCursor(3, 8, 3);
  // The third time nothing is left: the message waits for Esc, ignoring
  // other keys, and the cursor stays.
  steps_.Add([] { EXPECT_EQ(WindowRow(1, 34), "Suchbegriff nicht gefunden <ESC>  "); },
             std::string("x\r") + kEsc);
  RepeatLastSearch(ProgramEditor());
  ExpectCursor(3, 8, 3);
  EXPECT_EQ(WindowRow(1, 25), "   Zeile      Spalte     ");
}

TEST_F(FindCommandTest, EmptyFirstKeyEndsFindWithoutSearching) {
  Open({"abc", "abc"}, 2, 1, 1);
  ProgramEditor().settings.searchText = "abc";
  ProgramEditor().settings.optionText = "u";
  ProgramEditor().settings.options = DecodeSearchOptions("u");
  // Both keys leave the search text empty, and the command ends before it asks for options, so "u"
  // stays.
  for (std::string first : {"\r", "\b"}) {
    HeadlessPushKeys(first);
    RunFind(ProgramEditor(), true);
    ExpectCursor(1, 2, 1);
    EXPECT_EQ(ProgramEditor().settings.searchText, "");
    EXPECT_EQ(ProgramEditor().settings.optionText, "u");
  }
  // Ctrl-R keeps the previous text; with Ctrl-R again the options stay too.
  ProgramEditor().settings.searchText = "bc";
  // One Ctrl-R and Enter for each prompt. "bc" starts at the cursor in column 2, so the cursor
  // ends at 4.
  HeadlessPushKeys(std::string(1, kCtrlR) + "\r" + kCtrlR + "\r");
  RunFind(ProgramEditor(), true);
  ExpectCursor(1, 4, 1);
  EXPECT_EQ(ProgramEditor().settings.optionText, "u");
  EXPECT_TRUE(ProgramEditor().settings.options.ignoreCase);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

// Staying on the start of the match lets a repeat go on: from column 4 a match must end by 3,
// which leaves the "ab" at 1. The found match is not taken twice.
TEST_F(FindCommandTest, BackwardFindLeavesTheCursorOnTheMatch) {
  Open({"ab ab", "x"}, 1, 2, 2);
  HeadlessPushKeys("ab\rb\r");
  RunFind(ProgramEditor(), true);
  ExpectCursor(1, 4, 1);
  RepeatLastSearch(ProgramEditor());
  ExpectCursor(1, 1, 1);
}

// An empty text matches at the cursor and has no length, so the cursor does not move and no
// message waits for a key.
TEST_F(FindCommandTest, RepeatBeforeAnyFindFindsTheEmptyTextAtTheCursor) {
  Open({"abc", "def"}, 3, 2, 2);
  RepeatLastSearch(ProgramEditor());
  ExpectCursor(2, 3, 2);
}

// The keys answer three prompts: search text, replacement and options. G covers the whole text
// wherever the cursor stands and leaves it at the far end, even if nothing was found. Replacing
// "ab" by "abab" shows that inserted text is not searched again. With an empty replacement "ab ab"
// becomes one blank, which is lost when the line is stored, so "" is expected.
TEST_F(FindCommandTest, ReplaceWithoutQueryTable) {
  struct Case {
    const char* name;
    Lines text;
    int column, line, row;
    std::string keys;
    Lines expected;
    int line2, column2;  // cursor afterwards
  };
  const Lines ab = {"ab ab", "xab", "-"};
  const Case cases[] = {
      {"GN everywhere, cursor at the end",
       ab,
       3,
       2,
       2,
       "ab\rabab\rgn\r",
       {"abab abab", "xabab", "-"},
       3,
       2},
      {"GNB from the end, cursor at the start",
       ab,
       3,
       2,
       2,
       "ab\rabab\rgnb\r",
       {"abab abab", "xabab", "-"},
       1,
       1},
      {"N only the first match from the cursor",
       ab,
       2,
       1,
       1,
       "ab\rabab\rn\r",
       {"ab abab", "xab", "-"},
       1,
       8},
      {"NB only the last match before the cursor",
       ab,
       3,
       2,
       2,
       "ab\rX\rnb\r",
       {"ab X", "xab", "-"},
       1,
       4},
      {"an empty replacement deletes", ab, 1, 1, 1, "ab\r\rgn\r", {"", "x", "-"}, 3, 2},
      {"a key pressed stops the redraws, not the work",
       ab,
       1,
       1,
       1,
       "ab\rZ\rgn\rx",
       {"Z Z", "xZ", "-"},
       3,
       2},
      {"cut at 255 characters",
       {std::string(254, '.') + "a"},
       1,
       1,
       1,
       "a\rbcd\rn\r",
       {std::string(254, '.') + "b"},
       1,
       256},
      {"not found", ab, 1, 1, 1, "zz\ry\rgn\r" + std::string(1, kEsc), ab, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.column, c.line, c.row);
    HeadlessPushKeys(c.keys);
    RunReplace(ProgramEditor(), true);
    // Also shows that the extra key of the redraw case was taken and that Esc closed the message
    // of the last case.
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(Text(), c.expected);
    // The line serves as the row too, because these short texts do not scroll.
    ExpectCursor(c.line2, c.column2, c.line2);
    // Must be true again even after the case in which a key stopped the redraws.
    EXPECT_TRUE(ProgramEditor().settings.replaceDisplay);
    EXPECT_TRUE(ProgramEditor().settings.lastSearchWasReplace);
    EXPECT_EQ(WindowRow(1, 25), "   Zeile      Spalte     ");
  }
}

// J replaces and N skips, in either case; other keys such as "?" are passed over and the question
// stays. Ctrl-U ends the whole command but keeps the replacements already made.
TEST_F(FindCommandTest, ReplaceWithQueryAsksPerMatch) {
  Open({"a-x-x", "x", "x"});
  // G from the start: no at column 3, yes (small j) at 5, Ctrl-U on line 2.
  HeadlessPushKeys(std::string("x\ryy\rg\r") + "?n" + "j" + kCtrlU);
  RunReplace(ProgramEditor(), true);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(Text(), (Lines{"a-x-yy", "x", "x"}));
  // Ctrl-U leaves the cursor on the match it was asked about.
  ExpectCursor(2, 1, 2);
  EXPECT_EQ(WindowRow(1 + 1, 6), "a-x-yy");

  // Without G only the first match from the cursor is offered.
  HeadlessPushKeys(std::string("x\rz\r\r") + "J");
  RunReplace(ProgramEditor(), true);
  EXPECT_EQ(Text(), (Lines{"a-x-yy", "z", "x"}));
  ExpectCursor(2, 2, 2);
  // Ctrl-L repeats the replace, with the question.
  HeadlessPushKeys("j");
  // The stored text, replacement and options are used again, so "j" is the only key needed.
  RepeatLastSearch(ProgramEditor());
  EXPECT_EQ(Text(), (Lines{"a-x-yy", "z", "z"}));
  ExpectCursor(3, 2, 3);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

// Each command goes on from the cursor the last one left: the two replacements change columns 1
// and 3, the find then stops behind the x at 5 and its repeat behind the one at 7.
TEST_F(FindCommandTest, RepeatFollowsTheLastCommand) {
  Open({"x x x x"});
  HeadlessPushKeys("x\ry\rn\r");
  RunReplace(ProgramEditor(), true);
  EXPECT_EQ(Text(), (Lines{"y x x x"}));
  RepeatLastSearch(ProgramEditor());  // replaces the next one
  EXPECT_EQ(Text(), (Lines{"y y x x"}));
  ExpectCursor(1, 4, 1);
  HeadlessPushKeys("x\r\r");
  RunFind(ProgramEditor(), true);
  ExpectCursor(1, 6, 1);
  RepeatLastSearch(ProgramEditor());  // finds, does not replace
  EXPECT_EQ(Text(), (Lines{"y y x x"}));
  ExpectCursor(1, 8, 1);
  EXPECT_FALSE(ProgramEditor().settings.lastSearchWasReplace);
}

TEST_F(FindCommandTest, RepeatedReplaceOfAnEmptySearchTextDoesNothing) {
  // A replace ended at the empty search prompt keeps the options GN; the
  // empty text would be found at the same place after every replacement.
  Open({"abc", "def"}, 2, 1, 1);
  HeadlessPushKeys("b\r\rgn\r");
  RunReplace(ProgramEditor(), true);
  EXPECT_EQ(Text(), (Lines{"ac", "def"}));
  HeadlessPushKeys("\r");
  RunReplace(ProgramEditor(), true);
  EXPECT_EQ(ProgramEditor().settings.searchText, "");
  ExpectCursor(2, 4, 2);
  // The options are set directly to try both directions. Each repeat has to return with the text
  // unchanged.
  for (const char* letters : {"gn", "gnb"}) {
    ProgramEditor().settings.options = DecodeSearchOptions(letters);
    RepeatLastSearch(ProgramEditor());
    EXPECT_EQ(Text(), (Lines{"ac", "def"}));
  }
}

}  // namespace
