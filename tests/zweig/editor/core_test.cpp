// The editor's text buffer and text files, its view and screen output, and
// the cursor movement and editing commands.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../support/headless_session.h"
#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/video.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_view.h"

namespace {

using Lines = std::vector<std::string>;

// Binary mode puts CR, LF and Ctrl-Z on disk exactly as given. The stream closes on return, so the
// bytes are complete before a test loads the file.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows the next links and copies each text, so the result stays usable after the chain is
// freed. The back links are not looked at here; ExpectLinked does that.
Lines ChainTexts(const EditorLine* first) {
  Lines lines;
  for (const EditorLine* l = first; l != nullptr; l = l->next)
    lines.emplace_back(LineString(l->text));
  return lines;
}

// Checks the back links of a chain.
void ExpectLinked(const EditorLine* first) {
  // The first line has to have a null prev, so pass the head of a chain, not a line from its
  // middle.
  const EditorLine* prev = nullptr;
  for (const EditorLine* l = first; l != nullptr; prev = l, l = l->next) EXPECT_EQ(l->prev, prev);
}

// Builds the program's text from the given strings as they are, trailing blanks included. An empty
// list leaves the text without a line.
void SetText(const Lines& lines) {
  EditorLine* last = nullptr;
  // The old chain is dropped here, not freed. Tests that call this repeatedly must run FreeLines
  // first, or TearDown reports a leak.
  ProgramEditor().text.first = nullptr;
  for (const std::string& s : lines) {
    // InsertLineAfter moves last on to the new line, so the next round appends behind it. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(InsertLineAfter(ProgramEditor(), last, NewLineText(ProgramEditor(), s)));
    // The insert does not set the head of the buffer. After the first round last is the head, and
    // later rounds must not overwrite it.
    if (ProgramEditor().text.first == nullptr) ProgramEditor().text.first = last;
  }
}

// Fixture that gives each test a fresh headless screen and heap count. Tests work on the one
// program editor, so whatever lines they leave in its buffer are freed in TearDown, while chains
// of their own they must free themselves.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    ResetEditor(ProgramEditor());
    // Taken after the reset, so that the leak check in TearDown compares the same idle state.
    heapAtStart_ = HeapInUse();
  }
  void TearDown() override {
    // The lines and the write-back reserve both count as heap in use, so both have to go before
    // the comparison below.
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    ReleaseWriteBackReserve(ProgramEditor());
    EXPECT_EQ(HeapInUse(), heapAtStart_) << "editor lines leaked";
    ResetEditor(ProgramEditor());
    EndHeadlessSession();
  }

  // The editing window's inner area (screen columns 2-79, rows 3-23), then
  // the view over the program's buffer at pos.
  void OpenView(const Lines& lines, EditPosition start, bool statusLine = true) {
    // An empty list keeps the text that is already there. A test can thus load a file first and
    // then open the view on it, or open the view on no text at all.
    if (!lines.empty()) SetText(lines);
    CrtWindow(2, 3, 79, 23);
    TextAttr = 7;
    // The view works on this member: commands move the cursor by changing pos, and tests may set
    // pos directly between commands. It must be set before AttachView, which clamps it.
    pos = start;
    // The size matches the window above: 79 - 2 + 1 = 78 columns and 23 - 3 + 1 = 21 rows, the
    // status line included.
    AttachView(ProgramEditor(), ProgramEditor().text, pos, 78, 21, statusLine);
  }

  // Screen cell of text row r, window column c.
  uint8_t TextChar(int c, int r) {
    // Window column 1 is screen column 2. Text row 1 is screen row 3 + 1 + 1 - 1 = 4 below a
    // status line, and row 3 without one.
    return PeekChar(1 + c, 3 + ProgramEditor().view.statusOffset + r - 1);
  }
  uint8_t TextAttrAt(int c, int r) {
    return PeekAttr(1 + c, 3 + ProgramEditor().view.statusOffset + r - 1);
  }
  std::string TextRow(int r, int n) {
    std::string s;
    for (int c = 1; c <= n; ++c) s += static_cast<char>(TextChar(c, r));
    return s;
  }
  Lines Texts() {
    // Edits to the current line live in view.lineBuffer until they are written back, so the chain
    // alone could be out of date. Writing back also trims trailing blanks from that line.
    WriteBack(ProgramEditor());
    return ChainTexts(ProgramEditor().text.first);
  }

  EditPosition pos;
  ScratchFolder folder_{"zw_edcore"};
  std::size_t heapAtStart_ = 0;
};

// ---------------------------------------------------------------- text files

TEST_F(CoreTest, LoadAndSaveRoundTrip) {
  const std::string l300(300, 'x');
  // A line end separates two lines, so "abc\r\n" loads as "abc" and an empty line, and saving puts
  // CR LF between lines but none after the last. An empty file gives no line at all, not one empty
  // line.
  struct Case {
    const char* name;
    // Some literals are split after a hex escape because the compiler would read following letters
    // such as a to f as more hex digits. The text with a zero byte needs its length, 5, or it
    // would end at the zero.
    std::string bytes;
    Lines lines;
    // Differs from bytes where loading changes the text: what follows Ctrl-Z is lost, and 300
    // characters become lines of 255 and 45 with a CR LF between them.
    std::string saved;
  } cases[] = {
      {"empty file", "", {}, ""},
      {"abc without line end", "abc", {"abc"}, "abc"},
      {"abc with CR LF", "abc\r\n", {"abc", ""}, "abc\r\n"},
      {"only CR LF", "\r\n", {"", ""}, "\r\n"},
      {"Ctrl-Z ends the file",
       "ab\r\ncd\x1A"
       "ef\r\n",
       {"ab", "cd"},
       "ab\r\ncd"},
      {"Ctrl-Z first",
       "\x1A"
       "abc",
       {},
       ""},
      {"300 characters",
       l300,
       {std::string(255, 'x'), std::string(45, 'x')},
       std::string(255, 'x') + "\r\n" + std::string(45, 'x')},
      {"255 characters then a line",
       std::string(255, 'y') + "\r\nz",
       {std::string(255, 'y'), "z"},
       std::string(255, 'y') + "\r\nz"},
      {"trailing blanks and control characters kept",
       "a  \r\n\x01\tb \r\n",
       {"a  ", "\x01\tb ", ""},
       "a  \r\n\x01\tb \r\n"},
      {"all byte values but the line ends and Ctrl-Z",
       std::string("\x80\xFF\x84\0z", 5),
       {std::string("\x80\xFF\x84\0z", 5)},
       std::string("\x80\xFF\x84\0z", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("in.txt", c.bytes);
    // A pointer that is neither null nor valid shows that the loader sets the chain even for an
    // empty file. If it did not, ChainTexts would follow the bad pointer.
    EditorLine* chain = reinterpret_cast<EditorLine*>(1);
    EXPECT_EQ(LoadTextFile(ProgramEditor(), "in.txt", chain), TextLoad::kComplete);
    EXPECT_EQ(ChainTexts(chain), c.lines);
    ExpectLinked(chain);
    // A buffer of its own around the loaded chain lets the save run without the program's text. It
    // does not free the lines; FreeLines below does.
    EditorBuffer buffer{chain};
    SaveTextFile("out.txt", buffer);
    EXPECT_EQ(ReadFile("out.txt"), c.saved);
    FreeLines(ProgramEditor(), chain);
    EXPECT_EQ(chain, nullptr);
  }
  EXPECT_EQ(HeapInUse(), heapAtStart_);
}

// The lines of a DOS text as the editor splits them, byte by byte.
Lines SplitLikeTheEditor(const std::string& bytes) {
  // Without a Ctrl-Z, find returns npos and substr takes the whole string.
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  Lines lines;
  std::size_t i = 0;
  auto atLineEnd = [&] { return i < text.size() && (text[i] == '\r' || text[i] == '\n'); };
  while (i < text.size()) {
    // A line end is skipped just before a second or later line. With "\r\n" the first round stores
    // an empty line and moves nothing, the second skips both bytes and stores another, which gives
    // two empty lines.
    if (!lines.empty() && atLineEnd()) {
      // CR LF counts as one line end, and so does a lone CR or a lone LF. LF followed by CR counts
      // as two.
      if (text[i++] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
    // The line stops at 255 characters or at a line end. The rest of an overlong line starts the
    // next round without a line end to skip, while a line end right after 255 characters is
    // skipped and leaves no extra empty line.
    std::string line;
    while (line.size() < 255 && i < text.size() && !atLineEnd()) line += text[i++];
    lines.push_back(line);
  }
  return lines;
}

TEST_F(CoreTest, LoadSplitsLinesWhereverTheReadPiecesEnd) {
  // Short and overlong lines with every kind of line end, so that line ends
  // and 255-character pieces fall on every position of the read pieces.
  std::mt19937 random(9);
  // The generator has a fixed seed, so each run builds the same bytes and a failure can be
  // repeated.
  std::string bytes;
  while (bytes.size() < 60000) {
    // Kinds 0 to 2 are the three line ends, 3 is a run of 200 to 599 characters, and 4 to 7 are
    // runs of 1 to 30 letters from 'e' to 'h'. Line ends can follow one another, which gives empty
    // lines.
    const int kind = static_cast<int>(random() % 8);
    if (kind == 0)
      bytes += "\r\n";
    else if (kind == 1)
      bytes += '\r';
    else if (kind == 2)
      bytes += '\n';
    else if (kind == 3)
      bytes += std::string(200 + random() % 400, 'L');
    else
      bytes += std::string(1 + random() % 30, static_cast<char>('a' + kind));
  }
  // The second file has Ctrl-Z at offset 50001, far into the data, and neither it nor the word
  // behind it may show up in the lines.
  for (const std::string& file : {bytes, bytes.substr(0, 50001) + "\x1A" + "after"}) {
    WriteFile("in.txt", file);
    EditorLine* chain = nullptr;
    EXPECT_EQ(LoadTextFile(ProgramEditor(), "in.txt", chain), TextLoad::kComplete);
    EXPECT_EQ(ChainTexts(chain), SplitLikeTheEditor(file));
    FreeLines(ProgramEditor(), chain);
  }
}

TEST_F(CoreTest, LoadOfAMissingFileGivesNoLines) {
  EditorLine* chain = nullptr;
  LoadTextFile(ProgramEditor(), "missing.txt", chain);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(CoreTest, LoadStopsBelowTheMemoryReserve) {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += "line of text\r\n";
  WriteFile("big.txt", bytes);
  // The texts alone would need 2000 * (12 + 1) = 26000 bytes, so 12000 cannot hold the file and
  // loading has to stop on the way.
  SetHeapCapacity(HeapInUse() + 12000);
  EditorLine* chain = nullptr;
  EXPECT_EQ(LoadTextFile(ProgramEditor(), "big.txt", chain), TextLoad::kOutOfMemory);
  // After running out of memory the lines read so far stay in the chain, and the caller owns them.
  Lines lines = ChainTexts(chain);
  EXPECT_GT(lines.size(), 0u);
  EXPECT_LT(lines.size(), 2000u);
  // The loader goes on until free memory has dropped below the reserve, so the reserve is a
  // threshold it crosses by a little, not a floor.
  EXPECT_LT(EditorFreeMemory(ProgramEditor()), kEditorMemoryReserve);
  for (const std::string& l : lines) EXPECT_EQ(l, "line of text");
  FreeLines(ProgramEditor(), chain);
}

TEST_F(CoreTest, FreeMemorySaturates) {
  // With the default capacity more is free than the function reports: the result is capped at
  // 32767, the largest signed 16-bit value. Below the cap it is exact, as the 5000 shows.
  EXPECT_EQ(EditorFreeMemory(ProgramEditor()), 32767);
  SetHeapCapacity(HeapInUse() + 5000);
  EXPECT_EQ(EditorFreeMemory(ProgramEditor()), 5000);
}

TEST_F(CoreTest, FailedSaveShowsTheMessageAndKeepsTheText) {
  SetText({"abc", "def"});
  // SaveTextFile waits for a key while its message is up, so the screen can be checked just during
  // that wait. The step looks at the message and then supplies a blank to end it, and must be
  // installed before the save.
  IdleSteps steps;
  steps.Add(
      [] {
        std::string row;
        for (int c = 4; c <= 77; ++c) row += static_cast<char>(PeekChar(c, 13));
        EXPECT_NE(
            row.find("Text konnte nicht korrekt abgespeichert werden (Platte/Diskette voll?)"),
            std::string::npos)
            << row;
        // 112 is 7 * 16 + 0, black on light grey.
        EXPECT_EQ(PeekAttr(5, 13), 112);
      },
      " ");
  steps.Install();
  // A directory cannot be created as a file.
  std::filesystem::create_directory("dir.txt");
  SaveTextFile("dir.txt", ProgramEditor().text);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(ChainTexts(ProgramEditor().text.first), (Lines{"abc", "def"}));
}

// ------------------------------------------------------------- list and lines

TEST_F(CoreTest, InsertLineAfterBuildsAChainInCallOrder) {
  EditorLine* ref = nullptr;
  // A null reference line starts a new chain. The call moves ref to the line it made, which is why
  // the next two calls append in order and the head has to be kept separately.
  ASSERT_TRUE(InsertLineAfter(ProgramEditor(), ref, NewLineText(ProgramEditor(), "1")));
  EditorLine* first = ref;
  ASSERT_TRUE(InsertLineAfter(ProgramEditor(), ref, NewLineText(ProgramEditor(), "2")));
  ASSERT_TRUE(InsertLineAfter(ProgramEditor(), ref, NewLineText(ProgramEditor(), "3")));
  EXPECT_EQ(ChainTexts(first), (Lines{"1", "2", "3"}));
  ExpectLinked(first);
  // Inserting in the middle and deleting it again.
  EditorLine* mid = first;
  // mid starts as the first line and ends up as the new "1a", so the DeleteLine below removes the
  // inserted line and not the first one. It then sets mid to null.
  ASSERT_TRUE(InsertLineAfter(ProgramEditor(), mid, NewLineText(ProgramEditor(), "1a")));
  EXPECT_EQ(ChainTexts(first), (Lines{"1", "1a", "2", "3"}));
  ExpectLinked(first);
  DeleteLine(ProgramEditor(), mid);
  EXPECT_EQ(mid, nullptr);
  EXPECT_EQ(ChainTexts(first), (Lines{"1", "2", "3"}));
  ExpectLinked(first);
  // FreeLines of the second line leaves the first alone.
  EditorLine* second = first->next;
  // Frees from the given line to the end and also clears the next link of the line before it, so
  // the shortened chain stays valid.
  FreeLines(ProgramEditor(), second);
  EXPECT_EQ(ChainTexts(first), (Lines{"1"}));
  EXPECT_EQ(first->next, nullptr);
  FreeLines(ProgramEditor(), first);
  EXPECT_EQ(HeapInUse(), heapAtStart_);
}

TEST_F(CoreTest, LineTextsCostTheirLengthPlusOne) {
  std::size_t before = HeapInUse();
  LineText empty = NewLineText(ProgramEditor(), "");
  EXPECT_EQ(HeapInUse() - before, 1u);
  EXPECT_EQ(LineLength(empty), 0);
  LineText abc = NewLineText(ProgramEditor(), "abc");
  // One byte for the empty text plus 3 + 1 for "abc".
  EXPECT_EQ(HeapInUse() - before, 5u);
  EXPECT_EQ(LineString(abc), "abc");
  FreeLineText(ProgramEditor(), empty);
  FreeLineText(ProgramEditor(), abc);
  EXPECT_EQ(HeapInUse(), before);
}

TEST_F(CoreTest, LineBufferHelpers) {
  std::string s = "ab  \t  ";
  TrimLineBuffer(s);
  // Trimming takes blanks alone and stops at the tab, so the blanks in front of the tab stay too.
  EXPECT_EQ(s, "ab  \t");
  // The second argument is a column, not a length: the text grows from 5 to 9 characters, so that
  // the next one lands in column 10. A text that already reaches the column is not cut, as the
  // call with 3 shows.
  PadLineBuffer(s, 10);
  EXPECT_EQ(s, "ab  \t    ");
  PadLineBuffer(s, 3);
  EXPECT_EQ(s, "ab  \t    ");
}

TEST_F(CoreTest, WriteBackTrimsAndReplacesOnlyChangedTexts) {
  SetText({"abc  "});
  EditorLine* line = ProgramEditor().text.first;
  LineText loaded = line->text;
  // The same text without its blanks is a change: the blanks go.
  std::string buffer = "abc  ";
  // The caller's buffer is trimmed as well as the stored text.
  WriteBackLine(ProgramEditor(), buffer, line);
  EXPECT_EQ(buffer, "abc");
  EXPECT_EQ(LineString(line->text), "abc");
  LineText trimmed = line->text;
  EXPECT_NE(trimmed, loaded);
  // Unchanged: the allocation stays.
  buffer = "abc ";
  // "abc " trims to "abc", which equals the stored text, so no new memory is needed. Comparing the
  // pointers is what shows this, as the strings would be equal either way.
  WriteBackLine(ProgramEditor(), buffer, line);
  EXPECT_EQ(line->text, trimmed);
  buffer = "abd";
  WriteBackLine(ProgramEditor(), buffer, line);
  EXPECT_EQ(LineString(line->text), "abd");
}

TEST_F(CoreTest, TrailingBlanksSurviveUntilTheLineWasCurrent) {
  WriteFile("t.txt", "one  \r\ntwo  \r\nthree");
  LoadTextFile(ProgramEditor(), "t.txt", ProgramEditor().text.first);
  OpenView({}, {1, 1, 1});
  SaveTextFile("a.txt", ProgramEditor().text);
  EXPECT_EQ(ReadFile("a.txt"), "one  \r\ntwo  \r\nthree");
  LineDown(ProgramEditor());  // writes line 1 back
  SaveTextFile("b.txt", ProgramEditor().text);
  EXPECT_EQ(ReadFile("b.txt"), "one\r\ntwo  \r\nthree");
}

TEST_F(CoreTest, ChangesToALineAreNeverDroppedForLackOfMemory) {
  OpenView({"abc", "def", "ghi"}, {1, 1, 1});
  TypeCharacter(ProgramEditor(), 'X');
  // The heap fills up while the changed line is the current one: its
  // write-back still finds room, held back when the change was made.
  SetHeapCapacity(HeapInUse());
  LineDown(ProgramEditor());
  EXPECT_EQ(LineString(ProgramEditor().text.first->text), "Xabc");
  // Without room for another write-back, a change is refused before it is
  // made, with the memory warning; the line stays as it is.
  TypeCharacter(ProgramEditor(), 'Y');
  DeleteCharacter(ProgramEditor());
  DeleteWord(ProgramEditor());
  SplitLine(ProgramEditor());
  EXPECT_EQ(ProgramEditor().view.lineBuffer, "def");
  // A refused command leaves the cursor alone as well; typing would have moved it to column 3.
  EXPECT_EQ(pos.column, 2);
  std::string prompt;
  // The warning takes the place of the status line, in the top row of the window.
  for (int c = 2; c <= 14; ++c) prompt += static_cast<char>(PeekChar(c, 3));
  EXPECT_EQ(prompt, "SpeicherVoll!");
  LineDown(ProgramEditor());
  // Works with a full heap because "ghi" is unchanged and needs no new text.
  EXPECT_EQ(Texts(), (Lines{"Xabc", "def", "ghi"}));
  // With room again, changes go through.
  SetHeapCapacity(kDefaultHeapCapacity);
  // The column is still 2, so the character goes in behind the 'g'.
  TypeCharacter(ProgramEditor(), 'Z');
  EXPECT_EQ(Texts(), (Lines{"Xabc", "def", "gZhi"}));
}

// ----------------------------------------------------------------- the view

TEST_F(CoreTest, InitViewClampsThePosition) {
  // Twenty lines are just enough to tell the last line from the last row: with a status line the
  // cursor row goes up to 19, without one up to 20.
  Lines twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("line " + std::to_string(i));
  struct Case {
    const char* name;
    EditPosition start;
    bool statusLine;
    EditPosition want;
    // Opening the view puts a column past 77 into window column 77, so the offset is column - 77:
    // 100 gives 23 and 256 gives 179.
    int hOffset;
  } cases[] = {
      {"line beyond the text", {1, 500, 1}, true, {1, 20, 1}, 0},
      {"row beyond the line", {1, 3, 15}, true, {1, 3, 3}, 0},
      {"row beyond the window", {1, 20, 20}, true, {1, 20, 19}, 0},
      {"row beyond the window without a status line", {1, 20, 20}, false, {1, 20, 20}, 0},
      {"column 100 scrolls", {100, 1, 1}, true, {100, 1, 1}, 23},
      {"column 77 does not scroll", {77, 1, 1}, true, {77, 1, 1}, 0},
      {"column 78 scrolls by one", {78, 1, 1}, true, {78, 1, 1}, 1},
      {"zero fields count as 1", {0, 0, 0}, true, {1, 1, 1}, 0},
      // A damaged record: the column goes to one behind the longest line.
      {"column 60000", {60000, 1, 1}, true, {256, 1, 1}, 179},
      {"every field 65535", {65535, 65535, 65535}, true, {256, 20, 19}, 179},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditor(ProgramEditor());
    OpenView(twenty, c.start, c.statusLine);
    EXPECT_EQ(pos.column, c.want.column);
    EXPECT_EQ(pos.line, c.want.line);
    EXPECT_EQ(pos.row, c.want.row);
    EXPECT_EQ(ProgramEditor().view.hOffset, c.hOffset);
    EXPECT_EQ(ProgramEditor().view.lineBuffer, "line " + std::to_string(c.want.line));
    EXPECT_EQ(LineString(TopLine(ProgramEditor())->text),
              "line " + std::to_string(c.want.line - c.want.row + 1));
    // Must come before the next round, where SetText drops the pointer to the old chain.
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
  }
}

TEST_F(CoreTest, ColumnHundredShowsInWindowColumn77) {
  OpenView({std::string(120, 'a')}, {100, 1, 1});
  BringViewToCursor(ProgramEditor(), true);
  EXPECT_EQ(ProgramEditor().view.hOffset, 23);
  // 100 - 23 = 77. The row below is 2 because the status line takes the first row of the window.
  EXPECT_EQ(WhereX(), 77);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(CoreTest, StatusLineAndRowsOfTheWindow) {
  OpenView({"first", "second"}, {1, 1, 1});
  // Of the 21 window rows one is the status line and 20 show text; the cursor goes no lower than
  // the row above the last.
  EXPECT_EQ(ProgramEditor().view.lastCursorRow, 19);
  EXPECT_EQ(ProgramEditor().view.statusOffset, 1);
  // The labels in bright white, the mode word after them.
  std::string row;
  for (int c = 2; c <= 34; ++c) row += static_cast<char>(PeekChar(c, 3));
  EXPECT_EQ(row, "   Zeile      Spalte     Einf\x81gen");
  EXPECT_EQ(PeekAttr(5, 3), 15);
  EXPECT_EQ(PeekChar(35, 3), ' ');
  // Set by hand to values far beyond the two lines of text, as just the drawing of the numbers is
  // tested.
  pos.line = 1234;
  pos.column = 56;
  DrawStatusNumbers(ProgramEditor());
  row.clear();
  for (int c = 2; c <= 34; ++c) row += static_cast<char>(PeekChar(c, 3));
  EXPECT_EQ(row, "   Zeile 1234 Spalte 56  Einf\x81gen");
  EXPECT_EQ(PeekAttr(11, 3), 7);
  EXPECT_EQ(PeekAttr(23, 3), 7);
  // Line numbers past 16 bits; a number that ran into the labels and got
  // shorter again leaves them as they were.
  for (const auto& [line, shown] :
       std::vector<std::pair<int32_t, std::string>>{{65536, "   Zeile 65536Spalte 56  "},
                                                    {123456, "   Zeile 123456palte 56  "},
                                                    {1234567, "   Zeile 1234567alte 56  "},
                                                    {99999, "   Zeile 99999Spalte 56  "},
                                                    {12, "   Zeile 12   Spalte 56  "}}) {
    pos.line = line;
    // The order of the numbers matters: 1234567 runs over the first two letters of the second
    // label, and the shorter 99999 after it must bring them back. The loop stops at column 26,
    // before the mode word.
    DrawStatusNumbers(ProgramEditor());
    row.clear();
    for (int c = 2; c <= 26; ++c) row += static_cast<char>(PeekChar(c, 3));
    EXPECT_EQ(row, shown);
  }
  ToggleInsertMode(ProgramEditor());
  EXPECT_TRUE(ProgramEditor().settings.overwriteMode);
  row.clear();
  // Reads 14 cells, one more than the 13 letters of the longer mode word.
  for (int c = 27; c <= 40; ++c) row += static_cast<char>(PeekChar(c, 3));
  // Split because the 'b' would otherwise be read as part of the hex escape.
  EXPECT_EQ(row,
            "\x9A"
            "berschreiben ");
  EXPECT_EQ(PeekAttr(27, 3), 15);
  ToggleInsertMode(ProgramEditor());
  EXPECT_FALSE(ProgramEditor().settings.overwriteMode);
  // Text rows 1-20 below the status line: the text, then blanks.
  EXPECT_EQ(TextRow(1, 6), "first ");
  EXPECT_EQ(TextRow(2, 7), "second ");
  EXPECT_EQ(TextRow(20, 3), "   ");
}

TEST_F(CoreTest, WithoutStatusLineTheTextStartsInRowOne) {
  OpenView({"first"}, {1, 1, 1}, false);
  EXPECT_EQ(ProgramEditor().view.lastCursorRow, 20);
  EXPECT_EQ(ProgramEditor().view.statusOffset, 0);
  EXPECT_EQ(PeekChar(2, 3), 'f');
  // The prompt row is repaired from the text.
  GotoXY(1, 1);
  // Without a status line a prompt covers the first text row, so putting that row back means
  // drawing the text again.
  CrtWrite("^Q");
  RestorePromptRow(ProgramEditor());
  EXPECT_EQ(PeekChar(2, 3), 'f');
  EXPECT_EQ(PeekChar(3, 3), 'i');
}

TEST_F(CoreTest, EmptyBufferGetsOneEmptyLine) {
  OpenView({}, {30, 40, 12});
  ASSERT_NE(ProgramEditor().text.first, nullptr);
  EXPECT_EQ(ProgramEditor().text.first, ProgramEditor().view.current);
  EXPECT_EQ(ChainTexts(ProgramEditor().text.first), (Lines{""}));
  // The column drops to 1 too, although a column beyond the end of a line is kept when there is
  // text.
  EXPECT_EQ(pos.column, 1);
  EXPECT_EQ(pos.line, 1);
  EXPECT_EQ(pos.row, 1);
}

TEST_F(CoreTest, DrawLineShowsControlCharactersInRedAndClampsColumns) {
  // A control character shows as the character 64 places higher, in attribute 4: 1 appears as 'A'
  // and 27 as '['.
  OpenView({std::string("a\x01\x1B") + "b"}, {1, 1, 1});
  EXPECT_EQ(TextChar(1, 1), 'a');
  EXPECT_EQ(TextAttrAt(1, 1), 7);
  EXPECT_EQ(TextChar(2, 1), 'A');
  EXPECT_EQ(TextAttrAt(2, 1), 4);
  EXPECT_EQ(TextChar(3, 1), '[');
  EXPECT_EQ(TextAttrAt(3, 1), 4);
  EXPECT_EQ(TextChar(5, 1), ' ');
  EXPECT_EQ(TextAttrAt(5, 1), 7);

  std::string text(100, 'x');
  for (int i = 0; i < 100; ++i) text[i] = static_cast<char>('0' + i % 10);
  ProgramEditor().view.hOffset = 10;
  // Dots mark the cells the draw leaves alone. Screen row 4 is text row 1.
  for (int c = 1; c <= 78; ++c) PokeCell(1 + c, 4, '.', 7);
  DrawLine(ProgramEditor(), text, 5, 1);  // starts at text column 11 = window column 1
  // With an offset of 10, window column 1 shows text column 11, index 10, digit 0. Window column
  // 78 shows text column 88, index 87, digit 7.
  EXPECT_EQ(TextChar(1, 1), '0');
  EXPECT_EQ(TextChar(78, 1), '7');
  for (int c = 1; c <= 78; ++c) PokeCell(1 + c, 4, '.', 7);
  // A start beyond the right edge is pulled back to the last window column, so one cell is still
  // drawn and the dot before it stays.
  DrawLine(ProgramEditor(), text, 200, 1);  // only text column 88
  EXPECT_EQ(TextChar(77, 1), '.');
  EXPECT_EQ(TextChar(78, 1), '7');
  EXPECT_EQ(PeekChar(80, 4), ' ');  // nothing beyond the window
}

TEST_F(CoreTest, DrawRowsBlanksTheRestOfTheWindow) {
  OpenView({"a", "b", "c"}, {1, 1, 1});
  // Fills the 20 text rows, so that a row left out and a row cleared can be told apart.
  for (int r = 1; r <= 20; ++r) PokeCell(2, 3 + r, 'x', 7);
  // Starts with the second line in row 5: rows above stay as they were, "b" and "c" follow, and
  // rows 7 to 20 are cleared because the text has ended.
  EXPECT_TRUE(DrawRows(ProgramEditor(), ProgramEditor().view.current->next, 5));
  EXPECT_EQ(TextChar(1, 4), 'x');
  EXPECT_EQ(TextChar(1, 5), 'b');
  EXPECT_EQ(TextChar(1, 6), 'c');
  for (int r = 7; r <= 20; ++r) EXPECT_EQ(TextChar(1, r), ' ') << r;
  EXPECT_EQ(PeekChar(2, 24), ' ');  // the frame row below is not touched
}

TEST_F(CoreTest, HorizontalScrollingFollowsTheCursor) {
  OpenView({std::string(200, 'q') + "  "}, {1, 1, 1});
  pos.column = 90;
  BringViewToCursor(ProgramEditor(), true);
  // Scrolling right goes just far enough to put the cursor in the last window column, 90 - 12 =
  // 78. Opening a view stops one column earlier, at 77.
  EXPECT_EQ(ProgramEditor().view.hOffset, 12);
  EXPECT_EQ(LineString(ProgramEditor().view.current->text), std::string(200, 'q'));  // written back
  pos.column = 5;
  BringViewToCursor(ProgramEditor(), true);
  // Scrolling left puts the cursor in window column 1, so the offset is column - 1.
  EXPECT_EQ(ProgramEditor().view.hOffset, 4);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(CoreTest, WordCharacters) {
  for (int ch = 0; ch < 256; ++ch) {
    // Beside digits and unaccented letters these are the umlauts and the sharp s in the DOS code
    // page. The loop variable is an int because a uint8_t could not reach 256 and end the loop.
    bool want = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                ch == 129 || ch == 132 || ch == 142 || ch == 148 || ch == 153 || ch == 154 ||
                ch == 225;
    EXPECT_EQ(IsWordCharacter(static_cast<uint8_t>(ch)), want) << ch;
  }
}

// ------------------------------------------------------------- the commands

Lines Numbered(int n) {
  // Each text names its line, so a row on the screen tells which line it shows.
  Lines lines;
  for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

// One row of the table: open the text at start, run the commands in order, then compare the text
// and the cursor. The texts wanted are those after a write-back, so the line that is current at
// the end has no trailing blanks.
struct CommandCase {
  const char* name;
  Lines text;
  EditPosition start;
  std::vector<std::function<void(Editor&)>> commands;
  Lines want;
  EditPosition end;
  bool overwrite = false;
};

TEST_F(CoreTest, CommandTable) {
  const std::string abcdef = "abc def";
  // Joining two of these would give 400 characters, more than the 255 a line holds, so the join is
  // refused and both lines stay.
  const std::string s200(200, 's');
  // Ends in a non-blank, so typing has no room and changes nothing. The next one ends in a blank,
  // which may be pushed out to make room for the new character.
  const std::string full255 = std::string(254, 'f') + "e";
  const std::string blank255 = std::string(254, 'f') + " ";
  auto type = [](const std::string& s) {
    // The text is captured by value, because the command runs long after the argument of type is
    // gone.
    return [s](Editor& ed) {
      // The cast keeps codes above 127 from turning negative where char is signed.
      for (char ch : s) TypeCharacter(ed, static_cast<uint8_t>(ch));
    };
  };
  const CommandCase cases[] = {
      // Column movements.
      {"left at 1", {"ab"}, {1, 1, 1}, {CursorLeft}, {"ab"}, {1, 1, 1}},
      {"left", {"ab"}, {3, 1, 1}, {CursorLeft}, {"ab"}, {2, 1, 1}},
      {"right beyond the end", {"ab"}, {3, 1, 1}, {CursorRight}, {"ab"}, {4, 1, 1}},
      {"right stops at 255", {"ab"}, {255, 1, 1}, {CursorRight}, {"ab"}, {255, 1, 1}},
      {"start of line", {"ab"}, {9, 1, 1}, {LineStart}, {"ab"}, {1, 1, 1}},
      {"end of line trims", {"ab  "}, {1, 1, 1}, {LineEnd}, {"ab"}, {3, 1, 1}},
      {"tab from 1", {""}, {1, 1, 1}, {TabRight}, {""}, {8, 1, 1}},
      {"tab from 8", {""}, {8, 1, 1}, {TabRight}, {""}, {16, 1, 1}},
      {"tab from 9", {""}, {9, 1, 1}, {TabRight}, {""}, {16, 1, 1}},
      {"tab from 245", {""}, {245, 1, 1}, {TabRight}, {""}, {248, 1, 1}},
      {"tab from 246", {""}, {246, 1, 1}, {TabRight}, {""}, {246, 1, 1}},
      // Word movements.
      {"word right from 2", {abcdef}, {2, 1, 1}, {WordRight}, {abcdef}, {5, 1, 1}},
      {"word right from 5", {abcdef}, {5, 1, 1}, {WordRight}, {abcdef}, {8, 1, 1}},
      {"word right onto a word", {abcdef, "xy"}, {8, 1, 1}, {WordRight}, {abcdef, "xy"}, {1, 2, 2}},
      {"word right onto a blank",
       {abcdef, "  xy"},
       {8, 1, 1},
       {WordRight},
       {abcdef, "  xy"},
       {3, 2, 2}},
      {"word right on the last line", {abcdef}, {8, 1, 1}, {WordRight}, {abcdef}, {8, 1, 1}},
      {"word right over umlauts",
       {"Gr\x94\xE1"
        "e x"},
       {1, 1, 1},
       {WordRight},
       {"Gr\x94\xE1"
        "e x"},
       {7, 1, 1}},
      {"word left from 6", {abcdef}, {6, 1, 1}, {WordLeft}, {abcdef}, {5, 1, 1}},
      {"word left from 5", {abcdef}, {5, 1, 1}, {WordLeft}, {abcdef}, {1, 1, 1}},
      {"word left from 1", {"xy", abcdef}, {1, 2, 2}, {WordLeft}, {"xy", abcdef}, {3, 1, 1}},
      {"word left on line 1", {abcdef}, {1, 1, 1}, {WordLeft}, {abcdef}, {1, 1, 1}},
      {"word left beyond the end", {abcdef}, {20, 1, 1}, {WordLeft}, {abcdef}, {5, 1, 1}},
      // Line movements.
      {"down", Numbered(3), {2, 1, 1}, {LineDown}, Numbered(3), {2, 2, 2}},
      {"down on the last line", Numbered(2), {1, 2, 2}, {LineDown}, Numbered(2), {1, 2, 2}},
      {"down at the bottom row scrolls",
       Numbered(30),
       {1, 19, 19},
       {LineDown},
       Numbered(30),
       {1, 20, 19}},
      {"up", Numbered(3), {1, 3, 3}, {LineUp}, Numbered(3), {1, 2, 2}},
      {"up at the top row scrolls", Numbered(30), {1, 10, 1}, {LineUp}, Numbered(30), {1, 9, 1}},
      {"up on line 1", Numbered(3), {1, 1, 1}, {LineUp}, Numbered(3), {1, 1, 1}},
      {"scroll down", Numbered(30), {1, 10, 5}, {ScrollDown}, Numbered(30), {1, 10, 6}},
      {"scroll down at the bottom",
       Numbered(30),
       {1, 25, 19},
       {ScrollDown},
       Numbered(30),
       {1, 24, 19}},
      {"scroll down at the top of the text",
       Numbered(30),
       {1, 5, 5},
       {ScrollDown},
       Numbered(30),
       {1, 5, 5}},
      {"scroll up", Numbered(30), {1, 10, 5}, {ScrollUp}, Numbered(30), {1, 10, 4}},
      {"scroll up in row 1", Numbered(30), {1, 10, 1}, {ScrollUp}, Numbered(30), {1, 11, 1}},
      {"scroll up on the last line", Numbered(3), {1, 3, 1}, {ScrollUp}, Numbered(3), {1, 3, 1}},
      {"page down", Numbered(100), {1, 1, 1}, {PageDown}, Numbered(100), {1, 19, 1}},
      {"page down keeps the row", Numbered(100), {1, 5, 5}, {PageDown}, Numbered(100), {1, 23, 5}},
      {"page down to the last line", Numbered(10), {1, 1, 1}, {PageDown}, Numbered(10), {1, 10, 1}},
      {"page up", Numbered(100), {1, 10, 5}, {PageUp}, Numbered(100), {1, 1, 1}},
      {"page up keeps the row", Numbered(100), {1, 50, 7}, {PageUp}, Numbered(100), {1, 32, 7}},
      {"start of text", Numbered(30), {9, 25, 10}, {TextStart}, Numbered(30), {1, 1, 1}},
      {"end of text", {"a", "b", "last  "}, {1, 1, 1}, {TextEnd}, {"a", "b", "last"}, {5, 3, 3}},
      {"end of text keeps the bottom row",
       Numbered(30),
       {1, 1, 1},
       {TextEnd},
       Numbered(30),
       {4, 30, 19}},
      {"top of window", Numbered(30), {3, 12, 5}, {WindowTop}, Numbered(30), {3, 8, 1}},
      {"bottom of window", Numbered(30), {3, 12, 5}, {WindowBottom}, Numbered(30), {3, 26, 19}},
      {"bottom of window on a short text",
       Numbered(4),
       {3, 2, 2},
       {WindowBottom},
       Numbered(4),
       {3, 4, 4}},
      // Typing.
      {"insert", {"ac"}, {2, 1, 1}, {type("b")}, {"abc"}, {3, 1, 1}},
      {"insert beyond the end pads", {"a"}, {4, 1, 1}, {type("x")}, {"a  x"}, {5, 1, 1}},
      {"overwrite", {"abc"}, {2, 1, 1}, {type("XY")}, {"aXY"}, {4, 1, 1}, true},
      {"overwrite beyond the end", {"abc"}, {3, 1, 1}, {type("XY")}, {"abXY"}, {5, 1, 1}, true},
      {"full line rings", {full255}, {1, 1, 1}, {type("z")}, {full255}, {1, 1, 1}},
      {"full line with a final blank",
       {blank255},
       {1, 1, 1},
       {type("z")},
       {"z" + std::string(254, 'f')},
       {2, 1, 1}},
      {"column 255 then 256",
       {""},
       {255, 1, 1},
       {type("ab")},
       {std::string(254, ' ') + "a"},
       {256, 1, 1}},
      {"control character", {""}, {1, 1, 1}, {type("\x01")}, {"\x01"}, {2, 1, 1}},
      // Deleting.
      {"delete", {"abc"}, {2, 1, 1}, {DeleteCharacter}, {"ac"}, {2, 1, 1}},
      {"delete beyond the end joins",
       {"abcde", "next"},
       {10, 1, 1},
       {DeleteCharacter},
       {"abcde    next"},
       {10, 1, 1}},
      {"delete on the last line", {"abc"}, {5, 1, 1}, {DeleteCharacter}, {"abc"}, {5, 1, 1}},
      {"join too long rings",
       {s200, s200},
       {201, 1, 1},
       {DeleteCharacter},
       {s200, s200},
       {201, 1, 1}},
      {"backspace", {"abc"}, {3, 1, 1}, {DeleteLeft}, {"ac"}, {2, 1, 1}},
      {"backspace beyond the end moves", {"abc"}, {6, 1, 1}, {DeleteLeft}, {"abc"}, {5, 1, 1}},
      {"backspace at 1 joins", {"ab", "cd"}, {1, 2, 2}, {DeleteLeft}, {"abcd"}, {3, 1, 1}},
      {"backspace at 1 on line 1", {"ab"}, {1, 1, 1}, {DeleteLeft}, {"ab"}, {1, 1, 1}},
      {"delete word", {"abc  def"}, {1, 1, 1}, {DeleteWord}, {"def"}, {1, 1, 1}},
      {"delete rest of word", {"abc def"}, {2, 1, 1}, {DeleteWord}, {"adef"}, {2, 1, 1}},
      {"delete word on a sign", {"a,  b"}, {2, 1, 1}, {DeleteWord}, {"ab"}, {2, 1, 1}},
      {"delete word beyond the end joins",
       {"ab", "cd"},
       {4, 1, 1},
       {DeleteWord},
       {"ab cd"},
       {4, 1, 1}},
      {"delete to end of line", {"abcdef"}, {3, 1, 1}, {DeleteToLineEnd}, {"ab"}, {3, 1, 1}},
      {"delete line", {"a", "b", "c"}, {3, 2, 2}, {DeleteCurrentLine}, {"a", "c"}, {1, 2, 2}},
      {"delete the first line", {"a", "b"}, {3, 1, 1}, {DeleteCurrentLine}, {"b"}, {1, 1, 1}},
      {"delete the only line", {"abc"}, {3, 1, 1}, {DeleteCurrentLine}, {""}, {1, 1, 1}},
      // Line breaks.
      {"split", {"abcdef"}, {4, 1, 1}, {SplitLine}, {"abc", "def"}, {4, 1, 1}},
      {"split twice", {"abcdef"}, {4, 1, 1}, {SplitLine, SplitLine}, {"abc", "", "def"}, {4, 1, 1}},
      {"split trims the first part", {"ab  cd"}, {4, 1, 1}, {SplitLine}, {"ab", " cd"}, {4, 1, 1}},
      {"enter", {"abcdef"}, {4, 1, 1}, {NewLine}, {"abc", "def"}, {1, 2, 2}},
      {"enter in overwrite mode",
       {"abcdef", "x"},
       {4, 1, 1},
       {NewLine},
       {"abcdef", "x"},
       {1, 2, 2},
       true},
      {"enter in overwrite mode on the last line",
       {"abcdef"},
       {4, 1, 1},
       {NewLine},
       {"abcdef"},
       {1, 1, 1},
       true},
      // Undo.
      {"undo typing", {"abc"}, {4, 1, 1}, {type("def"), UndoLine}, {"abc"}, {4, 1, 1}},
      {"undo after a join",
       {"ab", "cd"},
       {3, 1, 1},
       {DeleteCharacter, UndoLine},
       {"ab"},
       {3, 1, 1}},
      {"undo moves the cursor to the end",
       {"abc"},
       {4, 1, 1},
       {type("xyz"), UndoLine},
       {"abc"},
       {4, 1, 1}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditor(ProgramEditor());
    // After the reset, which would clear it, and before OpenView, which draws the mode word.
    ProgramEditor().settings.overwriteMode = c.overwrite;
    OpenView(c.text, c.start);
    for (const auto& command : c.commands) command(ProgramEditor());
    EXPECT_EQ(Texts(), c.want);
    ExpectLinked(ProgramEditor().text.first);
    EXPECT_EQ(ProgramEditor().text.first->prev, nullptr);
    EXPECT_EQ(pos.column, c.end.column);
    EXPECT_EQ(pos.line, c.end.line);
    EXPECT_EQ(pos.row, c.end.row);
    // current is the line numbered line.
    const EditorLine* l = ProgramEditor().text.first;
    // Walks pos.line - 1 links from the head. The cursor's line number and the view's current line
    // are kept separately, and a command that moves one without the other fails here.
    for (int i = 1; i < pos.line && l != nullptr; ++i) l = l->next;
    EXPECT_EQ(l, ProgramEditor().view.current);
    // No command may leave a key behind to be repeated.
    EXPECT_EQ(ProgramEditor().settings.repeatKey, 0);
    // The next case drops the chain pointer, so the lines have to be freed now.
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
  }
}

TEST_F(CoreTest, TypedCharactersShowOnTheScreen) {
  OpenView({"ac"}, {2, 1, 1});
  TypeCharacter(ProgramEditor(), 'b');
  EXPECT_EQ(TextRow(1, 4), "abc ");
  ProgramEditor().settings.overwriteMode = true;
  pos.column = 1;
  // Overwrites the 'a' with code 2. The screen shows a red 'B', while the line buffer keeps the
  // raw code.
  TypeCharacter(ProgramEditor(), 2);
  EXPECT_EQ(TextChar(1, 1), 'B');
  EXPECT_EQ(TextAttrAt(1, 1), 4);
  EXPECT_EQ(ProgramEditor().view.lineBuffer,
            "\x02"
            "bc");
}

TEST_F(CoreTest, RedrawsAfterJoinAndDeleteLine) {
  // Column 3 is just past the end of "ab", so the delete joins the next line instead of removing a
  // character.
  OpenView({"ab", "cd", "ef", "gh"}, {3, 1, 1});
  DeleteCharacter(ProgramEditor());
  EXPECT_EQ(TextRow(1, 5), "abcd ");
  EXPECT_EQ(TextRow(2, 3), "ef ");
  EXPECT_EQ(TextRow(3, 3), "gh ");
  // The join took a line out, so the rows below move up and the row that held the last line must
  // be cleared.
  EXPECT_EQ(TextRow(4, 3), "   ");
  DeleteCurrentLine(ProgramEditor());
  // The joined "abcd" is gone as one line, leaving "ef" and "gh" in rows 1 and 2.
  EXPECT_EQ(TextRow(1, 3), "ef ");
  EXPECT_EQ(TextRow(3, 3), "   ");
}

TEST_F(CoreTest, LineDownAtTheBottomScrollsTheWindow) {
  // Row 19 is the lowest the cursor may take, so the step has to scroll the window instead of
  // moving the cursor down the screen.
  OpenView(Numbered(30), {1, 19, 19});
  LineDown(ProgramEditor());
  EXPECT_EQ(TextRow(1, 3), "L2 ");
  EXPECT_EQ(TextRow(19, 3), "L20");
  // The row below the cursor has to be filled with the line that scrolled in.
  EXPECT_EQ(TextRow(20, 3), "L21");
}

TEST_F(CoreTest, HeldKeysCutTheRedrawShort) {
  // Two more Ctrl-X are waiting while the first step redraws: each cuts the
  // redraw short and takes a further step at once.
  OpenView(Numbered(40), {1, 19, 19});
  // Code 24 is Ctrl-X. Both keys have to be waiting before LineDown starts, because they are
  // noticed during its redraw.
  HeadlessPushKeys("\x18\x18");
  LineDown(ProgramEditor());
  // One step from the call and two from the waiting keys: 19 + 3 = 22.
  EXPECT_EQ(pos.line, 22);
  EXPECT_EQ(pos.row, 19);
  EXPECT_EQ(ProgramEditor().view.key, 0);
  // 22 - 19 + 1 = 4: the last redraw ran to the end and shows the final position in both the top
  // and the bottom row.
  EXPECT_EQ(TextRow(1, 3), "L4 ");
  EXPECT_EQ(TextRow(20, 3), "L23");
  // Another key during a repeating redraw is consumed and dropped.
  HeadlessPushKeys("a");
  PageUp(ProgramEditor());
  // A single page up, 22 - 18 = 4. The 'a' cut nothing into the text and is no longer waiting.
  EXPECT_EQ(pos.line, 4);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ProgramEditor().view.lineBuffer, "L4");
}
}  // namespace
