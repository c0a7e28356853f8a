// The editor's key reader and command loop, the help menu, and the editing
// window with its save question.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/headless_session.h"
#include "common/host/keys.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_loop.h"
#include "zweig/editor/editor_view.h"

namespace {

using Lines = std::vector<std::string>;
using Steps = std::vector<std::string>;

// Keys as the keyboard delivers them.
std::string Ext(uint8_t scanCode) {
  // The count constructor is needed because a literal starting with a zero byte would give an
  // empty string. Ext(scan::F1) is two bytes: 0, then the scan code.
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
const std::string kF1 = Ext(scan::F1);
const std::string kEsc = "\x1B";
// A control code is the place of its letter in the alphabet: K is the 11th letter (0x0B), P the
// 16th (0x10), Q the 17th (0x11).
const std::string kCtrlK = "\x0B";
const std::string kCtrlP = "\x10";
const std::string kCtrlQ = "\x11";

// Binary mode keeps CR LF as two bytes, so line ends can be compared exactly. A file that cannot
// be opened reads as an empty string; where missing and empty must differ, the caller checks for
// the file first.
std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed when the function returns, so a load right
// after it sees all the bytes.
void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// Appends one editor line per string and returns the first line, or null for an empty list.
EditorLine* BuildChain(const Lines& lines) {
  EditorLine* first = nullptr;
  EditorLine* last = nullptr;
  for (const std::string& s : lines) {
    // The insertion has to move last on to the new line: the next string goes behind it, and first
    // is taken from it on the first pass.
    EXPECT_TRUE(InsertLineAfter(ProgramEditor(), last, NewLineText(ProgramEditor(), s)));
    if (first == nullptr) first = last;
  }
  return first;
}

// Copies the editor's text by following the next pointers. An empty text gives an empty list,
// which is not the same as a list with one empty string.
Lines BufferLines() {
  Lines out;
  for (const EditorLine* l = ProgramEditor().text.first; l != nullptr; l = l->next)
    out.emplace_back(LineString(l->text));
  return out;
}

// Screen text of row from column c1 to c2.
std::string Row(int row, int c1 = 1, int c2 = kScreenCols) {
  // Both columns are inclusive and count from 1. The bytes are taken as the screen holds them, so
  // umlauts must be given as single bytes such as \x81.
  std::string s;
  for (int c = c1; c <= c2; ++c) s += static_cast<char>(PeekChar(c, row));
  return s;
}

// Searches row by row, so a text that runs over the end of a row is not found.
bool OnScreen(const std::string& text) {
  for (int r = 1; r <= kScreenRows; ++r)
    if (Row(r).find(text) != std::string::npos) return true;
  return false;
}

// The editing window of the tests lies where EditFile puts it: its window
// row 1 (the prompt row) is screen row 3, from screen column 2.
constexpr int kPromptScreenRow = 3;
constexpr int kFirstScreenColumn = 2;

// Runs the real command loop on a simulated screen and keyboard. A test queues steps first, then
// starts the loop, which takes the next step whenever it waits for a key. The loop writes its
// position to pos_ and its text to the program's editor, where the checks read them.
class EditorLoopTest : public ::testing::Test {
 protected:
  // The program's editor outlives a single test, so its text and settings are put back before the
  // steps are installed.
  void SetUp() override {
    StartHeadlessSession();
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    steps_.Install();
  }
  // An unused step means the loop ended too early, and an unread key means it stopped in the
  // middle of its input; both fail the test even if its own checks passed. Text and window are
  // given up while the session still exists.
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the editor stopped waiting before every step ran";
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << "keys left unread";
    ClearEditorBuffer(ProgramEditor());
    CloseWindow(window_);
    EndHeadlessSession();
  }

  // Queues keys without a check. Each string is a step of its own, handed over when the editor has
  // run out of keys, whereas the keys within one string all wait together.
  void Keys(const Steps& steps) {
    for (const std::string& keys : steps) steps_.Add(nullptr, keys);
  }
  // The check runs before its keys are delivered, so it sees the result of the step before. To
  // look at the effect of the last keys, a test adds a further step with empty keys.
  void WhenIdle(std::function<void()> inspect, std::string keys) {
    steps_.Add(std::move(inspect), std::move(keys));
  }

  // Runs the loop over lines in a window placed like the editing window,
  // with the steps followed by Esc.
  void Edit(const Lines& lines, const Steps& steps, EditPosition start = {}) {
    // The old lines are released before the new chain takes their place; tests with many cases
    // call this again and again.
    ClearEditorBuffer(ProgramEditor());
    ProgramEditor().text.first = BuildChain(lines);
    // The window is opened once and used again by later cases. Without its frame it is 78 columns
    // by 21 rows, the first being the prompt row, which leaves 20 rows of text.
    if (window_ == nullptr) window_ = OpenWindow(1, 2, 80, 23, 0x1F, " TEST ");
    TextAttr = 7;
    Keys(steps);
    // Esc goes behind the given steps and behind those the test queued earlier, so it is what ends
    // the loop.
    Keys({kEsc});
    // RunEditor changes pos_ in place: steps can read it while the loop waits, and the test can
    // read it afterwards.
    pos_ = start;
    RunEditor(ProgramEditor(), ProgramEditor().text, pos_, 78, 21, true);
  }

  ScratchFolder folder_{"zw_loop"};
  IdleSteps steps_;
  // Stays unset until Edit opens it, unless the test has opened it itself beforehand.
  WindowHandle window_;
  EditPosition pos_;
};

// ---- key reader

TEST_F(EditorLoopTest, ExtendedKeysBecomeControlCodesSomeWithASecondKey) {
  // The key is what the first read returns; pushback holds the codes that the following reads must
  // deliver.
  struct Case {
    uint8_t scanCode;
    uint8_t key;
    std::string pushback;
  };
  // Keys without a single control code become a two-key command: Home gives 17 (Ctrl-Q) and leaves
  // 0x13 (Ctrl-S) to be read next.
  const Case cases[] = {
      {scan::F1, 255, ""},
      {scan::Home, 17, "\x13"},
      {scan::Up, 5, ""},
      {scan::PgUp, 18, ""},
      {scan::Left, 19, ""},
      {scan::Right, 4, ""},
      {scan::End, 17, "\x04"},
      {scan::Down, 24, ""},
      {scan::PgDn, 3, ""},
      {scan::Ins, 22, ""},
      {scan::Del, 7, ""},
      {scan::CtrlLeft, 1, ""},
      {scan::CtrlRight, 6, ""},
      {scan::CtrlEnd, 17, "\x18"},
      {scan::CtrlPgDn, 17, "\x03"},
      {scan::CtrlHome, 17, "\x05"},
      {scan::CtrlPgUp, 17, "\x12"},
      {scan::F2, 0, "<"},  // untranslated: 0, then the scan code itself
      {scan::F12, 0, "\x86"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scanCode));
    ClearKeyPushback(ProgramEditor());
    HeadlessPushKeys(Ext(c.scanCode));
    EXPECT_EQ(ReadEditorKey(ProgramEditor()), c.key);
    EXPECT_EQ(ProgramEditor().settings.keyPushback, c.pushback);
    // Pushed codes come back through the same reader unchanged. The cast matters for F12: 0x86 in
    // a signed char is negative and would not equal the unsigned key.
    for (char pushed : c.pushback)
      EXPECT_EQ(ReadEditorKey(ProgramEditor()), static_cast<uint8_t>(pushed));
    EXPECT_TRUE(ProgramEditor().settings.keyPushback.empty());
  }
}

TEST_F(EditorLoopTest, PushbackComesBeforeTheKeyboard) {
  // The x is waiting at the keyboard before anything is pushed back, and still has to come last.
  HeadlessPushKeys("x");
  ProgramEditor().settings.keyPushback = "ab";
  EXPECT_EQ(ReadEditorKey(ProgramEditor()), 'a');
  EXPECT_EQ(ReadEditorKey(ProgramEditor()), 'b');
  EXPECT_EQ(ReadEditorKey(ProgramEditor()), 'x');
  // A lone 0 with no key behind it reads as 0 and pushes nothing back.
  HeadlessPushKeys(std::string(1, '\0'));
  EXPECT_EQ(ReadEditorKey(ProgramEditor()), 0);
  EXPECT_TRUE(ProgramEditor().settings.keyPushback.empty());
  ProgramEditor().settings.keyPushback = "q";
  ClearKeyPushback(ProgramEditor());
  EXPECT_TRUE(ProgramEditor().settings.keyPushback.empty());
}

// ---- command loop

TEST_F(EditorLoopTest, KeysRunTheirCommands) {
  // The column, line and row are those at which the loop ended, all counted from 1.
  struct Case {
    const char* what;
    Lines text;
    Steps steps;
    Lines expected;
    uint16_t column, line, row;
  };
  // Second keys are tried as small letter, capital and control code. In the Ctrl-Q D case, 1 goes
  // behind "ab", S returns to the start, D goes to the end for 2, and the control form does so
  // again for 3: "ab123", column 6. F1 reads as 255, which is why character 255 opens the help
  // menu too.
  const Case cases[] = {
      {"typing into an empty text", {}, {"abc"}, {"abc"}, 4, 1, 1},
      {"F2 types its scan code", {}, {Ext(scan::F2)}, {"<"}, 2, 1, 1},
      {"character 254 is typed", {}, {"\xFE"}, {"\xFE"}, 2, 1, 1},
      {"Home is Ctrl-Q S", {"abc"}, {"\x04\x04", Ext(scan::Home), "X"}, {"Xabc"}, 2, 1, 1},
      {"End is Ctrl-Q D", {"abc"}, {Ext(scan::End), "X"}, {"abcX"}, 5, 1, 1},
      {"Ctrl-Q d, D and Ctrl-D are the same",
       {"ab"},
       {kCtrlQ + "d", "1", kCtrlQ + "S", kCtrlQ + "D", "2", kCtrlQ + "s", kCtrlQ + "\x04", "3"},
       {"ab123"},
       6,
       1,
       1},
      {"Ctrl-Q with an unlisted key does nothing",
       {},
       {"x", kCtrlQ + "z", kCtrlQ + kEsc, "y"},
       {"xy"},
       3,
       1,
       1},
      {"Ctrl-K with an unlisted key does nothing", {}, {"x", kCtrlK + "z", "y"}, {"xy"}, 3, 1, 1},
      {"Ctrl-P A enters character 1; M, J and Z enter nothing",
       {},
       {kCtrlP + "A", kCtrlP + "M", kCtrlP + "J", kCtrlP + "Z", kCtrlP + "["},
       {"\x01\x1B"},
       3,
       1,
       1},
      {"Ctrl-V switches to overwriting", {"abc"}, {"\x16", "XY"}, {"XYc"}, 3, 1, 1},
      {"Enter splits the line", {"abcdef"}, {"\x04\x04\x04", "\r"}, {"abc", "def"}, 1, 2, 2},
      {"Ctrl-Q C goes to the end of the text",
       {"eins", "zwei", "drei"},
       {kCtrlQ + "c"},
       {"eins", "zwei", "drei"},
       5,
       3,
       3},
      {"codes without a command do nothing",
       {"ab"},
       {std::string("\x02\x0A\x0F\x15\x1C\x1D\x1E\x1F", 8)},
       {"ab"},
       1,
       1,
       1},
      {"Esc in the help menu does nothing", {}, {kF1, kEsc, "a"}, {"a"}, 2, 1, 1},
      {"character 255 opens the help menu", {}, {"\xFF", kEsc, "a"}, {"a"}, 2, 1, 1},
      {"help: page functions, end of text",
       {"eins", "zwei", "drei"},
       {kF1, "SC"},
       {"eins", "zwei", "drei"},
       5,
       3,
       3},
      {"help: word functions, delete line", {"eins", "zwei"}, {kF1, "WY"}, {"zwei"}, 1, 1, 1},
      {"help: word functions, line down", {"eins", "zwei"}, {kF1, "WX"}, {"eins", "zwei"}, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings would otherwise carry over from case to case; the Ctrl-V case, for one, ends in
    // overwrite mode.
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    Edit(c.text, c.steps);
    EXPECT_EQ(BufferLines(), c.expected);
    EXPECT_EQ(pos_.column, c.column);
    EXPECT_EQ(pos_.line, c.line);
    EXPECT_EQ(pos_.row, c.row);
    // A prefix that leaves its second key unread would show up here.
    EXPECT_TRUE(ProgramEditor().settings.keyPushback.empty());
  }
}

// Keys that come while a scroll redraws the window (typed ahead, a burst
// over a slow link, a paste the terminal does not mark) are kept: only a
// repeat of the scrolling key cuts the redraw short.
TEST_F(EditorLoopTest, KeysTypedAheadOfAScrollAreKept) {
  Lines forty;
  std::string typed;
  for (int i = 1; i <= 40; ++i) {
    forty.push_back("Zeile " + std::to_string(i));
    typed += forty.back() + (i < 40 ? "\r" : "");
  }
  struct Case {
    const char* what;
    Lines text;
    std::string keys;  // all waiting at once
    Lines expected;
    uint16_t column, line;
  };
  const Lines three = {"a", "b", "c"};
  Lines down = forty;
  down[30] = "xyZeile 31";
  const Case cases[] = {
      {"lines typed past the window's last row", {}, typed, forty, 9, 40},
      {"typing after a held Down", forty, std::string(30, '\x18') + "xy", down, 3, 31},
      {"typing after a held Ctrl-Y", three, "\x19\x19z", {"zc"}, 2, 1},
      {"an extended key behind a held Down", forty, "\x18\x18" + Ext(scan::End) + "!",
       [&] {
         Lines l = forty;
         l[2] += "!";
         return l;
       }(),
       9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    // All keys go in as one step. Split into several, they would come only once the loop was idle,
    // and nothing would be typed ahead.
    Edit(c.text, {c.keys});
    EXPECT_EQ(BufferLines(), c.expected);
    EXPECT_EQ(pos_.column, c.column);
    EXPECT_EQ(pos_.line, c.line);
    EXPECT_TRUE(ProgramEditor().settings.keyPushback.empty());
  }
}

// Pasted text goes in whole: line ends split lines as Enter does, a line
// longer than a line may hold goes on in the next one, and no pasted byte
// runs a command.
TEST_F(EditorLoopTest, PasteGoesInWhole) {
  // 255 characters is the most a line may hold.
  const std::string full(255, 'a');
  struct Case {
    const char* what;
    Lines text;
    EditPosition start;
    bool overwrite;
    std::string paste;
    Lines expected;
    uint16_t column, line;
  };
  // "XYZ" at column 10 of a full line leaves 9 + 3 characters there and moves the other 246 to the
  // next line, with the cursor behind the Z in column 13. In the word case, 246 characters plus 22
  // pasted letters pass 255, so "zweih" moves down with them; the new line has 32 characters and
  // the cursor ends in column 33.
  const Case cases[] = {
      {"lines", {"ab"}, {2, 1, 1}, false, "1\r2\r3", {"a1", "2", "3b"}, 2, 3},
      {"in overwrite mode too", {"abc"}, {1, 1, 1}, true, "X\rY", {"X", "Yabc"}, 2, 2},
      {"a long line",
       {},
       {1, 1, 1},
       false,
       std::string(300, 'x'),
       {std::string(255, 'x'), std::string(45, 'x')},
       46,
       2},
      {"into a full line",
       {full},
       {10, 1, 1},
       false,
       "XYZ",
       {std::string(9, 'a') + "XYZ", std::string(246, 'a')},
       13,
       1},
      // A full line breaks before the word being entered, as a writer
      // breaks it; the blank at the break goes.
      {"before the word being entered",
       {std::string(240, 'a') + " zweih"},
       {247, 1, 1},
       false,
       "undertfuenfundfuenfzig Ende",
       {std::string(240, 'a'), "zweihundertfuenfundfuenfzig Ende"},
       33,
       2},
      {"at blanks that reach the limit",
       {},
       {1, 1, 1},
       false,
       std::string(253, 'a') + "   b",
       {std::string(253, 'a'), "b"},
       2,
       2},
      {"at the limit where only blanks stand before the word",
       {},
       {1, 1, 1},
       false,
       "  " + std::string(300, 'x'),
       {"  " + std::string(253, 'x'), std::string(47, 'x')},
       48,
       2},
      {"control characters are text",
       {},
       {1, 1, 1},
       false,
       "a\tb\x0b\x19y",
       {"a\tb\x0b\x19y"},
       7,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    // Set after the reset, which would undo it. A paste inserts even in overwrite mode, so "abc"
    // must survive behind the Y, and the mode itself must be unchanged at the end.
    ProgramEditor().settings.overwriteMode = c.overwrite;
    // The paste is waiting before the loop starts, so it is taken in before the Esc that Edit
    // queues.
    HeadlessPushPaste(c.paste);
    Edit(c.text, {}, c.start);
    EXPECT_EQ(BufferLines(), c.expected);
    EXPECT_EQ(pos_.column, c.column);
    EXPECT_EQ(pos_.line, c.line);
    EXPECT_EQ(ProgramEditor().settings.overwriteMode, c.overwrite);
  }
}

// A pasted paragraph longer than a line is broken at blanks only: the
// formatter makes one paragraph of it again, every word whole.
TEST_F(EditorLoopTest, PastedParagraphFormatsAsOne) {
  std::string paragraph;
  // At 700 characters the paragraph needs at least three lines. The running number makes each word
  // different, so a lost, doubled or swapped word shows; every seventh word is long, to fall
  // across the limit.
  for (int i = 0; paragraph.size() < 700; ++i) {
    paragraph += (i % 7 == 6 ? "zweihundertfuenfundfuenfzig" : "Wort") + std::to_string(i) + ' ';
  }
  // The last blank goes here because the final line end becomes one again in the comparison below.
  paragraph.pop_back();
  HeadlessPushPaste(paragraph);
  Edit({}, {});
  std::string file;
  for (const std::string& line : BufferLines()) {
    EXPECT_LE(line.size(), 255u);
    // The blank at a break is dropped, so it must not turn up at the start of the next line.
    EXPECT_NE(line.front(), ' ');
    file += line + "\r\n";
  }
  WriteBytes("TEXT.TXT", file);
  ASSERT_TRUE(FormatFile("", "TEXT.TXT", 60, 0, 'L'));
  std::string joined = ReadBytes("TEXT.TXT");
  // Each line end becomes one blank, the last one included, hence the added blank in the
  // comparison. A split word or a doubled blank would make the texts differ.
  for (std::size_t at = 0; (at = joined.find("\r\n", at)) != std::string::npos;) {
    joined.replace(at, 2, " ");
  }
  EXPECT_EQ(joined, paragraph + " ");
}

// The mouse: text row r of the editing window is screen row 3 + r, window
// column c screen column 1 + c.
TEST_F(EditorLoopTest, MouseMovesTheCursorAndScrolls) {
  Lines forty;
  for (int i = 1; i <= 40; ++i) forty.push_back("Zeile " + std::to_string(i));
  struct Case {
    const char* what;
    Lines text;
    EditPosition start;
    // Pushes the events when the case runs, not when the table is built, so that each case finds
    // just its own.
    std::function<void()> mouse;
    EditPosition expected;  // column, line, row
  };
  const Case cases[] = {
      {"a click", forty, {}, [] { PushClick(6, 3 + 5); }, {5, 5, 5}},
      {"a double click is a click", forty, {}, [] { PushDoubleClick(6, 3 + 5); }, {5, 5, 5}},
      {"the status row, the frame, outside the window",
       forty,
       {},
       [] {
         PushClick(6, 3);
         PushClick(1, 3 + 5);
         PushClick(40, 25);
         PushWheel(true, 40, 1);
       },
       {1, 1, 1}},
      {"below the last line", {"a", "b", "c"}, {}, [] { PushClick(11, 3 + 10); }, {10, 3, 3}},
      {"the bottom row moves the text up", forty, {}, [] { PushClick(2, 3 + 20); }, {1, 20, 19}},
      {"scrolled to the right", forty, {100, 1, 1}, [] { PushClick(2, 3 + 1); }, {24, 1, 1}},
      {"the wheel scrolls three lines a step",
       forty,
       {},
       [] {
         PushWheel(false, 40, 10);
         PushWheel(false, 40, 10);
         PushWheel(true, 40, 10);
       },
       {1, 7, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    c.mouse();
    Edit(c.text, {}, c.start);
    EXPECT_EQ(pos_.column, c.expected.column);
    EXPECT_EQ(pos_.line, c.expected.line);
    EXPECT_EQ(pos_.row, c.expected.row);
  }
  // What is typed then goes where the click put the cursor.
  ClearEditorBuffer(ProgramEditor());
  ResetEditor(ProgramEditor());
  PushClick(6, 3 + 2);
  Edit({"Zeile 1", "Zeile 2"}, {"X"});
  EXPECT_EQ(BufferLines(), (Lines{"Zeile 1", "ZeilXe 2"}));
}

TEST_F(EditorLoopTest, FindFromTheKeyboardOrTheHelpMenu) {
  // The second key as small letter, capital and control code, then the same command from the help
  // menu. The search text is typed next, and a bare Return answers the prompt after it.
  const Steps ways[] = {
      {kCtrlQ + "f", "zwei\r", "\r"},
      {kCtrlQ + "F", "zwei\r", "\r"},
      {kCtrlQ + "\x06", "zwei\r", "\r"},
      {kF1, "SF", "zwei\r", "\r"},
  };
  for (const Steps& steps : ways) {
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    // Set to the opposite beforehand, so that the check below proves the find cleared it.
    ProgramEditor().settings.lastSearchWasReplace = true;
    Edit({"eins", "zwei"}, steps);
    EXPECT_EQ(pos_.line, 2);
    EXPECT_EQ(pos_.column, 5) << "behind the match";
    EXPECT_EQ(ProgramEditor().settings.searchText, "zwei");
    EXPECT_FALSE(ProgramEditor().settings.lastSearchWasReplace);
  }
}

// The first replacement gives "drei zwei"; Ctrl-L, with its own j for the question, must then
// change the second word. Repeated as a plain find, it would leave "zwei" standing.
TEST_F(EditorLoopTest, ReplaceFromTheKeyboardIsWhatCtrlLRepeats) {
  // The replace question polls the keyboard: its answer must be waiting.
  Edit({"zwei zwei"}, {kCtrlQ + "a", "zwei\r", "drei\r", "\rj", "\x0Cj"});
  EXPECT_EQ(BufferLines(), Lines{"drei drei"});
  EXPECT_TRUE(ProgramEditor().settings.lastSearchWasReplace);
}

TEST_F(EditorLoopTest, BlockCommandsAreReachedThroughCtrlK) {
  // Each prompt needs its own way out: the block marks are left with Ctrl-U, the file name with an
  // empty Return.
  struct Case {
    std::string keys;
    const char* prompt;
    std::string cancel;
  };
  const std::string kCancel = "\x15";  // Ctrl-U
  const Case cases[] = {
      {kCtrlK + "y", "Blockanfang <RETURN>", kCancel},
      {kCtrlK + "c", "Blockanfang <RETURN>", kCancel},
      {kCtrlK + "V", "Blockanfang <RETURN>", kCancel},
      {kCtrlK + "\x17", "Blockanfang <RETURN>", kCancel},
      {kCtrlK + "r", "Datei zum Lesen: ", "\r"},
      {kF1 + "BW", "Blockanfang <RETURN>", kCancel},
      {kF1 + "BR", "Datei zum Lesen: ", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    ClearEditorBuffer(ProgramEditor());
    ResetEditor(ProgramEditor());
    // The command must be queued before the check, which sees the prompt and then cancels it. Edit
    // adds the Esc that ends the loop.
    Keys({c.keys});
    WhenIdle([&c] { EXPECT_TRUE(OnScreen(c.prompt)); }, c.cancel);
    Edit({"abc"}, {});
    // A cancelled block command leaves the text as it was.
    EXPECT_EQ(BufferLines(), Lines{"abc"});
  }
}

TEST_F(EditorLoopTest, PrefixPromptsShowOnTheStatusLine) {
  const int row = kPromptScreenRow;
  const int col = kFirstScreenColumn;
  // A prompt can be seen only while the editor waits for the second key, so each prefix is a step
  // of its own and the next step checks it. The two blanks show that the prompt is gone once the
  // command has ended.
  WhenIdle(nullptr, kCtrlQ);
  WhenIdle([&] { EXPECT_EQ(Row(row, col, col + 1), "^Q"); }, "z");
  WhenIdle([&] { EXPECT_EQ(Row(row, col, col + 1), "  "); }, kCtrlK);
  WhenIdle([&] { EXPECT_EQ(Row(row, col, col + 1), "^K"); }, "z");
  WhenIdle(nullptr, kCtrlP);
  WhenIdle([&] { EXPECT_EQ(Row(row, col, col + 1), "^P"); }, "A");
  WhenIdle(
      [&] {
        EXPECT_EQ(Row(row, col, col + 1), "  ");
        // The control character shows as its capital letter in red.
        EXPECT_EQ(PeekChar(col, row + 1), 'A');
        EXPECT_EQ(PeekAttr(col, row + 1), 4);
        // The entered control character takes up one column, so the cursor stands in column 2.
        EXPECT_TRUE(OnScreen("   Zeile 1    Spalte 2   Einf\x81gen"));
      },
      "");
  Edit({}, {});
  EXPECT_EQ(BufferLines(), Lines{"\x01"});
}

TEST_F(EditorLoopTest, LineNumbersPastSixteenBits) {
  // Lines 65,537-65,540 are numbered 1-4 in a 16-bit word.
  Lines text;
  for (int i = 1; i <= 65540; ++i) text.push_back("Zeile " + std::to_string(i));
  const std::string kUp = "\x05", kDown = "\x18", kRight = "\x04", kPgUp = "\x12";
  WhenIdle(nullptr, kCtrlQ + "c");  // to the end of the text
  WhenIdle([] { EXPECT_TRUE(OnScreen("   Zeile 65540Spalte 12")); }, kPgUp);
  WhenIdle(
      [this] {
        // The loop works on pos_ itself, so it is current while the loop waits. A page up covers
        // 18 lines here: 65540 - 18 = 65522.
        EXPECT_EQ(pos_.line, 65522) << "a whole page up";
        EXPECT_TRUE(OnScreen("   Zeile 65522Spalte 12"));
      },
      "");
  // Lines 1 to 65,537 moved into their own line 3: refused.
  Keys({kCtrlK + "v", kCtrlQ + "r", "\r", kCtrlQ + "c" + kUp + kUp + kUp,
        kCtrlQ + "s" + kRight + kRight + kRight + kRight, "\r", kCtrlQ + "r" + kDown + kDown,
        "\r"});
  Edit(text, {});
  EXPECT_EQ(BufferLines(), text);
  EXPECT_EQ(pos_.line, 3);
}

TEST_F(EditorLoopTest, LowMemoryWarnsBeforeEveryKey) {
  // Opened before the memory is cut, so Edit finds a window and need not open one from what is
  // left.
  window_ = OpenWindow(1, 2, 80, 23, 0x1F, " TEST ");
  // Leaves 1000 bytes less than the reserve: below the warning mark, but enough to type two
  // characters.
  SetHeapCapacity(HeapInUse() + kEditorMemoryReserve - 1000);
  const auto warned = [] {
    EXPECT_EQ(Row(kPromptScreenRow, kFirstScreenColumn, kFirstScreenColumn + 12), "SpeicherVoll!");
  };
  // The warning must be there before the second key as well as the first, and the keys must still
  // be typed.
  WhenIdle(warned, "a");
  WhenIdle(warned, "b");
  Edit({}, {});
  EXPECT_EQ(BufferLines(), Lines{"ab"});
}

// ---- help menu

TEST_F(EditorLoopTest, HelpCommandsGiveKeyAndSecondKey) {
  struct Case {
    const char* command;
    // A second key of 0 means that the command is a single key.
    uint8_t key, secondKey;
  };
  // The first letter names the submenu, the second the item, and the result is what the user could
  // have typed: "BY" gives 11 and 25, Ctrl-K Ctrl-Y. An empty command gives 2, a code the loop has
  // no command for, so leaving the menu with Esc changes nothing.
  const Case cases[] = {
      {"WX", 24, 0},  {"WE", 5, 0},   {"WC", 3, 0},   {"WR", 18, 0},  {"WF", 6, 0},
      {"WA", 1, 0},   {"WT", 20, 0},  {"WY", 25, 0},  {"SR", 17, 18}, {"SC", 17, 3},
      {"SE", 17, 5},  {"SX", 17, 24}, {"SL", 17, 12}, {"SF", 17, 6},  {"SA", 17, 1},
      {"BY", 11, 25}, {"BR", 11, 18}, {"BW", 11, 23}, {"BC", 11, 3},  {"BV", 11, 22},
      {"", 2, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a second key from the case before cannot pass for this one's.
    uint8_t second = 0;
    EXPECT_EQ(EditorHelpCommandKey(c.command, second), c.key) << c.command;
    EXPECT_EQ(second, c.secondKey) << c.command;
  }
}

TEST_F(EditorLoopTest, HelpMenuShowsItsItemsAndIsReleasedAgain) {
  const std::size_t heapBefore = HeapInUse();
  // Two rows taken before the menu opens stand for the whole screen when it is compared
  // afterwards.
  const std::string before = Row(3) + Row(10);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(" Hilfe "));
        EXPECT_TRUE(OnScreen(" Wort & Zeilen-Funktionen "));
        EXPECT_TRUE(OnScreen(" Seiten & Such-Funktionen"));
        EXPECT_TRUE(OnScreen(" Block-Funktionen"));
      },
      "B");
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(" Block l\x94schen     (Ctrl-K-Y) "));
        EXPECT_TRUE(OnScreen(" Block verschieben (Ctrl-K-V)"));
      },
      "C");
  uint8_t second = 0;
  // The menu is called directly, without the loop, so B and C are its only input and no Esc
  // follows. "BC" is Ctrl-K Ctrl-C: 11 and 3.
  EXPECT_EQ(ShowEditorHelp(second), 11);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(HeapInUse(), heapBefore) << "the four menus are released";
  EXPECT_EQ(Row(3) + Row(10), before) << "the screen is restored";

  Keys({"W"});
  WhenIdle(
      [] {
        // The literal is split because c is a hexadecimal digit and would be read as part of the
        // \x81 escape.
        EXPECT_TRUE(
            OnScreen(" Zeile zur\x81"
                     "ck  (Ctrl-E)"));
        EXPECT_TRUE(OnScreen(" Wort l\x94schen  (Ctrl-T)"));
      },
      kEsc);  // back to the top menu
  // The first Esc leaves the submenu, the second the top menu, which ends the help without a
  // command.
  Keys({"S", kEsc, kEsc});
  // Still holds the 3 from the first call, which would hide whether this one gives a second key.
  second = 0;
  EXPECT_EQ(ShowEditorHelp(second), 2);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(HeapInUse(), heapBefore);
}

// ---- editing window

class EditingWindowTest : public EditorLoopTest {
 protected:
  // Edits NAME.TXT (holding initial unless it is null) with the steps.
  std::string EditAndSave(const char* initial, const Steps& steps) {
    // Removes what the case before saved, so that a null initial really means a missing file.
    std::filesystem::remove("NAME.TXT");
    if (initial != nullptr) WriteBytes("NAME.TXT", initial);
    if (!LoadEditorFile(ProgramEditor(), "NAME.TXT")) ClearEditorBuffer(ProgramEditor());
    // These go behind steps queued earlier. Unlike Edit, nothing adds an Esc here: the steps must
    // end the editing and answer the save question themselves.
    Keys(steps);
    pos_ = {};
    EditFile(ProgramEditor(), "NAME.TXT", pos_, 0x1F, 0x4F);
    EXPECT_EQ(ProgramEditor().text.first, nullptr) << "the text is released";
    EXPECT_EQ(ActiveWindow, nullptr) << "the editing window is closed";
    // ReadBytes gives an empty string for a missing file too, so that case gets a result of its
    // own.
    if (!std::filesystem::exists("NAME.TXT")) return "(none)";
    return ReadBytes("NAME.TXT");
  }
};

TEST_F(EditingWindowTest, TypedTextIsSavedAfterTheQuestion) {
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen(" NAME.TXT "));
        EXPECT_TRUE(OnScreen("   Zeile 1    Spalte 1   Einf\x81gen"));
      },
      "abc\r");
  Keys({"def"});
  WhenIdle(nullptr, kEsc);
  WhenIdle([] { EXPECT_TRUE(OnScreen(" Speichern (J/N)?")); }, "J");
  // The steps are already queued, so none are passed. Return is saved as CR LF between the lines,
  // and none is added behind the last one.
  EXPECT_EQ(EditAndSave(nullptr, {}), "abc\r\ndef");
  EXPECT_EQ(pos_.column, 4);
  EXPECT_EQ(pos_.line, 2);
  EXPECT_EQ(pos_.row, 2);
}

TEST_F(EditingWindowTest, EndingsAndAnswers) {
  struct Case {
    const char* what;
    const char* initial;
    Steps steps;
    std::string expected;
  };
  const std::string kF2 = Ext(scan::F2);
  // Apart from N, which discards the changes, and Esc, which returns to the text, the keys tried
  // here save. F2 sends two bytes and both must be read as one answer; a byte left over would go
  // into the next case's text.
  const Case cases[] = {
      {"J saves", "Text", {"ab", kEsc, "J"}, "abText"},
      {"j saves", "Text", {"ab", kEsc, "j"}, "abText"},
      {"N keeps the file", "Text", {"ab", kEsc, "N"}, "Text"},
      {"n keeps the file", "Text", {"ab", kEsc, "n"}, "Text"},
      {"N does not create a missing file", nullptr, {"ab", kEsc, "n"}, "(none)"},
      {"any other key saves", "Text", {"ab", kEsc, "x"}, "abText"},
      {"an extended key saves", "Text", {"ab", kEsc, kF2}, "abText"},
      {"an unchanged text is written all the same", "a\r\n", {kEsc, "J"}, "a\r\n"},
      {"Esc at the question goes back to editing",
       "Text",
       {"ab", kEsc, kEsc, "c", kEsc, "J"},
       "abcText"},
      {"Ctrl-K D ends editing", "Text", {"ab", kCtrlK + "D", "J"}, "abText"},
      {"Ctrl-K m ends editing", "Text", {"ab", kCtrlK + "m", "J"}, "abText"},
      {"Ctrl-K Ctrl-Q ends editing", "Text", {"ab", kCtrlK + "\x11", "J"}, "abText"},
      {"Ctrl-K S ends editing", "Text", {"ab", kCtrlK + "S", "J"}, "abText"},
      {"Ctrl-K x ends editing", "Text", {"ab", kCtrlK + "x", "J"}, "abText"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EditAndSave(c.initial, c.steps), c.expected);
  }
}

TEST_F(EditingWindowTest, TitleHoldsAtMost68CharactersOfTheName) {
  // Cut to 68 characters the name ends in ".T": 66 letters and two more. The check for 69
  // characters proves that the X is gone.
  const std::string name = std::string(66, 'a') + ".TXT";  // 70 characters
  WhenIdle(
      [&name] {
        const std::string title = Row(2);
        EXPECT_NE(title.find(" " + name.substr(0, 68) + " "), std::string::npos) << title;
        EXPECT_EQ(title.find(name.substr(0, 69)), std::string::npos) << title;
      },
      kEsc);
  // Answering N writes no file under the long name.
  Keys({"N"});
  ClearEditorBuffer(ProgramEditor());
  EditFile(ProgramEditor(), name, pos_, 0x1F, 0x4F);
}

TEST_F(EditingWindowTest, PositionCarriesToTheNextEditing) {
  WriteBytes("NAME.TXT", "eins\r\nzwei\r\ndrei");
  pos_ = {3, 2, 2};
  Keys({"X", kEsc, "J"});
  // The text must be loaded anew for each editing, because EditFile releases it when it ends.
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "NAME.TXT"));
  EditFile(ProgramEditor(), "NAME.TXT", pos_, 0x1F, 0x4F);
  EXPECT_EQ(ReadBytes("NAME.TXT"), "eins\r\nzwXei\r\ndrei");
  EXPECT_EQ(pos_.column, 4);
  EXPECT_EQ(pos_.line, 2);

  // The text has become shorter: the cursor goes to its last line.
  WriteBytes("NAME.TXT", "eins");
  pos_ = {1, 5, 5};
  Keys({"Y", kEsc, "J"});
  ASSERT_TRUE(LoadEditorFile(ProgramEditor(), "NAME.TXT"));
  EditFile(ProgramEditor(), "NAME.TXT", pos_, 0x1F, 0x4F);
  EXPECT_EQ(ReadBytes("NAME.TXT"), "Yeins");
  EXPECT_EQ(pos_.line, 1);
  EXPECT_EQ(pos_.row, 1);
}

TEST_F(EditingWindowTest, LoadingReportsAFileThatCannotBeRead) {
  // A failed load leaves no lines behind, so the callers above can go on with an empty text.
  EXPECT_FALSE(LoadEditorFile(ProgramEditor(), "FEHLT.TXT"));
  EXPECT_EQ(ProgramEditor().text.first, nullptr);
  WriteBytes("DA.TXT", "a\r\nb");
  // The name is found although its case differs from that of the file on disk.
  EXPECT_TRUE(LoadEditorFile(ProgramEditor(), "da.txt"));
  EXPECT_EQ(BufferLines(), (Lines{"a", "b"}));
  ClearEditorBuffer(ProgramEditor());
  EXPECT_EQ(ProgramEditor().text.first, nullptr);
}

}  // namespace
