// Block commands of the editor: copying and splicing line chains, deleting,
// copying and moving marked blocks, writing a block to a file and reading a
// file into the text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/file_faults.h"
#include "../../support/headless_session.h"
#include "common/ui/strings.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_blocks.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_view.h"

namespace {

using Lines = std::vector<std::string>;

// Control keys as the editor reads them.
constexpr char kEnter = 13;
constexpr char kCancel = 21;  // Ctrl-U
constexpr char kDown = 24;    // Ctrl-X
constexpr char kUp = 5;       // Ctrl-E
constexpr char kRight = 4;    // Ctrl-D
constexpr char kLeft = 19;    // Ctrl-S

std::string Repeat(char key, int n) {
  return std::string(static_cast<std::size_t>(n), key);
}

// Builds a linked chain from the strings, or nullptr from an empty list. InsertLineAfter moves
// last on to the line it has just added, so after the first round last is also the head. The
// caller has to free the chain or hand it on.
EditorLine* BuildChain(const Lines& lines) {
  EditorLine* first = nullptr;
  EditorLine* last = nullptr;
  for (const std::string& s : lines) {
    bool ok = InsertLineAfter(ProgramEditor(), last, NewLineText(ProgramEditor(), s));
    EXPECT_TRUE(ok);
    if (first == nullptr) first = last;
  }
  return first;
}

Lines ChainLines(const EditorLine* line) {
  Lines out;
  for (; line != nullptr; line = line->next) out.emplace_back(LineString(line->text));
  return out;
}

// The prev links must mirror the next links.
bool ChainIsLinked(const EditorLine* first) {
  // The head of a chain must have no predecessor, or a walk backwards would leave the chain.
  if (first != nullptr && first->prev != nullptr) return false;
  for (const EditorLine* l = first; l != nullptr && l->next != nullptr; l = l->next)
    if (l->next->prev != l) return false;
  return true;
}

// Counts from 1 and gives nullptr when the text has fewer lines.
EditorLine* LineAt(int number) {
  EditorLine* line = ProgramEditor().text.first;
  while (--number > 0 && line != nullptr) line = line->next;
  return line;
}

// Makes a mark without the marking keys. Row and number are equal, which fits a text shown from
// its first line.
BlockMark Mark(int number, int column) {
  BlockMark m;
  m.line = LineAt(number);
  m.column = static_cast<uint16_t>(column);
  m.row = static_cast<uint16_t>(number);
  m.number = static_cast<uint16_t>(number);
  return m;
}

// Binary mode keeps CR LF as two bytes, which the expected strings spell out. A file that cannot
// be opened gives an empty string.
std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

class BlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    // The program's editor is shared by all tests, so each one starts by resetting it.
    ResetEditor(ProgramEditor());
    steps_.Install();
  }
  void TearDown() override {
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
    EndHeadlessSession();
  }

  // Opens the editing window over the text at column, line, row.
  void Open(const Lines& lines, int column = 1, int line = 1, int row = 1) {
    // Overwrites the pointer to the old text; a test that calls Open in a loop therefore frees its
    // text and closes its window at the end of each round.
    ProgramEditor().text.first = BuildChain(lines);
    window_ = OpenWindow(1, 2, 80, 23, 7, " TEST ");
    ClrScr();
    pos_.column = static_cast<uint16_t>(column);
    pos_.line = static_cast<uint16_t>(line);
    pos_.row = static_cast<uint16_t>(row);
    // The window of 80 by 23 less its frame leaves 78 by 21. The commands move the cursor through
    // pos_, where the tests read it afterwards.
    AttachView(ProgramEditor(), ProgramEditor().text, pos_, 78, 21, true);
  }

  // The text as it stands, the line buffer written back.
  Lines Text() {
    WriteBack(ProgramEditor());
    return ChainLines(ProgramEditor().text.first);
  }

  // Declared first, so the folder exists before the other members are made and goes after them.
  ScratchFolder folder_{"zw_blocks"};
  IdleSteps steps_;
  WindowHandle window_;
  EditPosition pos_;
};

TEST_F(BlocksTest, CopyBlockTable) {
  struct Case {
    int beginLine, beginColumn, endLine, endColumn;
    Lines expected;
  };
  const Lines text = {"0123456789", "line two", "line three", "four"};
  // The end column is not part of the block: columns 5 to 9 of the first line give the four
  // characters "4567". A block that ends in column 1 takes the line end before it, which shows as
  // an empty last line in the chain. Columns beyond a line's end count as its end.
  const Case cases[] = {
      {1, 5, 1, 9, {"4567"}},                                      // within one line
      {1, 1, 2, 1, {"0123456789", ""}},                            // one whole line with its end
      {1, 8, 3, 5, {"789", "line two", "line"}},                   // over three lines
      {2, 20, 3, 1, {"", ""}},                                     // begin beyond the line's end
      {3, 6, 4, 30, {"three", "four"}},                            // end beyond the line's end
      {1, 3, 4, 3, {"23456789", "line two", "line three", "fo"}},  // every middle line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beginLine << "," << c.beginColumn << " - " << c.endLine
                                    << "," << c.endColumn);
    ProgramEditor().text.first = BuildChain(text);
    // Measured with the source text already built, so the comparison after FreeLines covers just
    // the copied chain.
    std::size_t before = HeapInUse();
    EditorLine* chain =
        CopyBlock(ProgramEditor(), Mark(c.beginLine, c.beginColumn), Mark(c.endLine, c.endColumn));
    EXPECT_EQ(ChainLines(chain), c.expected);
    EXPECT_TRUE(ChainIsLinked(chain));
    EXPECT_EQ(ChainLines(ProgramEditor().text.first), text);  // the source is untouched
    FreeLines(ProgramEditor(), chain);
    EXPECT_EQ(HeapInUse(), before);
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
  }
}

TEST_F(BlocksTest, CopyLeavesOutMiddleLinesAtTheMemoryReserve) {
  ProgramEditor().text.first = BuildChain({"first", "a", "b", "c", "last"});
  // Free memory exactly at the reserve: the middle lines are left out.
  SetHeapCapacity(HeapInUse() + kEditorMemoryReserve);
  // The first and last lines are copied even at the reserve: from column 3 "first" gives "rst",
  // and up to column 3 "last" gives "la".
  EditorLine* chain = CopyBlock(ProgramEditor(), Mark(1, 3), Mark(5, 3));
  EXPECT_EQ(ChainLines(chain), (Lines{"rst", "la"}));
  // Freed before the next limit is set, because that limit is counted from the memory in use at
  // that moment.
  FreeLines(ProgramEditor(), chain);
  // Above it every line is copied.
  SetHeapCapacity(HeapInUse() + kEditorMemoryReserve + 1000);
  chain = CopyBlock(ProgramEditor(), Mark(1, 3), Mark(5, 3));
  EXPECT_EQ(ChainLines(chain), (Lines{"rst", "a", "b", "c", "la"}));
  FreeLines(ProgramEditor(), chain);
  // No room even for the first line: no chain, nothing allocated.
  SetHeapCapacity(HeapInUse() + 4);
  // Four bytes are too few for a line, so the copy has to fail; the unchanged count shows that a
  // failed copy keeps nothing.
  std::size_t before = HeapInUse();
  EXPECT_EQ(CopyBlock(ProgramEditor(), Mark(1, 1), Mark(5, 3)), nullptr);
  EXPECT_EQ(HeapInUse(), before);
  SetHeapCapacity(kDefaultHeapCapacity);
}

TEST_F(BlocksTest, InsertChainTable) {
  struct Case {
    std::string line;
    int column;
    Lines chain;
    Lines expected;
    int expectedColumn;
  };
  const std::string long250(250, 'x');
  // The first chain line joins the text left of the cursor and the last one goes in front of the
  // rest: "abc|def" with "one", "two" gives "abcone" and "twodef". A line holds at most 255
  // characters, so 250 plus 10 keeps only the first five of the ten.
  const Case cases[] = {
      {"abcdef", 4, {"XY"}, {"abcXYdef", "next"}, 4},
      {"abc", 6, {"XY"}, {"abc  XY", "next"}, 6},  // padded up to the cursor
      {"abcdef", 4, {"one", "two"}, {"abcone", "twodef", "next"}, 4},
      {"abcdef", 1, {"one", "mid", ""}, {"one", "mid", "abcdef", "next"}, 1},
      {"ab", 4, {"", ""}, {"ab", "", "next"}, 4},  // the padding blanks are trimmed on write-back
      {long250, 251, {"1234567890"}, {long250 + "12345", "next"}, 251},  // cut at 255
      {long250, 3, {"A", long250}, {"xxA", long250 + "xxxxx", "next"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 10) + " @" + std::to_string(c.column));
    Open({c.line, "next"}, c.column, 1, 1);
    // The chain is not freed here: its contents now belong to the text and go with it at the end
    // of the round.
    InsertChain(ProgramEditor(), BuildChain(c.chain));
    EXPECT_EQ(pos_.column, c.expectedColumn);
    // The cursor stays where the insertion began, on the first line, even when the chain adds
    // lines below it.
    EXPECT_EQ(ProgramEditor().view.current, ProgramEditor().text.first);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_TRUE(ChainIsLinked(ProgramEditor().text.first));
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }
}

// Each command is run with the keys that mark its block: the cursor starts at
// the given position, the keys move it and press Enter for each mark.
struct CommandCase {
  const char* name;
  Lines text;
  int column, line;
  std::string keys;
  Lines expected;
  int expectedColumn, expectedLine;
};

TEST_F(BlocksTest, DeleteBlock) {
  const Lines text = {"one", "two", "three", "four", "five"};
  const CommandCase cases[] = {
      {"whole line 3",
       text,
       1,
       3,
       "\r" + Repeat(kDown, 1) + "\r",
       {"one", "two", "four", "five"},
       1,
       3},
      {"columns 5-8", {"0123456789"}, 5, 1, "\r" + Repeat(kRight, 4) + "\r", {"012389"}, 5, 1},
      {"over lines",
       text,
       3,
       2,
       "\r" + Repeat(kDown, 2) + Repeat(kLeft, 1) + "\r",
       {"one", "twour", "five"},
       3,
       2},
      {"end before begin", text, 3, 2, "\r" + Repeat(kUp, 1) + "\r", text, 3, 1},
      {"empty block", text, 3, 2, "\r\r", text, 3, 2},
      {"cancelled at the end", text, 1, 3, "\r" + Repeat(kDown, 1) + std::string(1, kCancel), text,
       1, 4},
      {"cancelled at the begin", text, 1, 3, std::string(1, kCancel), text, 1, 3},
      {"Home and End keys", {"0123456789"}, 5, 1, std::string("\0\x47\r\0\x4F\r", 6), {""}, 1, 1},
      {"typing does nothing",
       text,
       1,
       1,
       "xyz\r" + Repeat(kRight, 2) + "\r",
       {"e", "two", "three", "four", "five"},
       1,
       1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.column, c.line, c.line);
    // Queued before the command starts, since it reads all its keys before it returns.
    HeadlessPushKeys(c.keys);
    RunDeleteBlock(ProgramEditor());
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(pos_.column, c.expectedColumn);
    EXPECT_EQ(pos_.line, c.expectedLine);
    // Must be on again however the marking ended, the cancelled cases included; otherwise the
    // editor would stay without its commands.
    EXPECT_TRUE(ProgramEditor().settings.commandsEnabled);
    EXPECT_TRUE(ChainIsLinked(ProgramEditor().text.first));
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }
}

TEST_F(BlocksTest, CopyAndMoveBlock) {
  const Lines text = {"one", "two", "three", "four", "five"};
  // A third Enter marks the target. In the first case "bcd" goes to column 4 of "abcdef", inside
  // the block itself: "abc" + "bcd" + "def". In the second, "one", "two" and a line end split
  // "four" after "fo".
  const CommandCase copies[] = {
      {"into its own middle",
       {"abcdef"},
       2,
       1,
       "\r" + Repeat(kRight, 3) + "\r" + Repeat(kLeft, 1) + "\r",
       {"abcbcddef"},
       4,
       1},
      {"lines below",
       text,
       1,
       1,
       "\r" + Repeat(kDown, 2) + "\r" + Repeat(kDown, 1) + Repeat(kRight, 2) + "\r",
       {"one", "two", "three", "foone", "two", "ur", "five"},
       3,
       4},
      {"cancelled at the target", text, 1, 1,
       "\r" + Repeat(kDown, 1) + "\r" + std::string(1, kCancel), text, 1, 2},
  };
  for (const CommandCase& c : copies) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.column, c.line, c.line);
    HeadlessPushKeys(c.keys);
    RunCopyBlock(ProgramEditor());
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(pos_.column, c.expectedColumn);
    EXPECT_EQ(pos_.line, c.expectedLine);
    EXPECT_TRUE(ChainIsLinked(ProgramEditor().text.first));
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }

  const Lines seven = {"l1", "l2", "l3", "l4", "l5", "l6", "l7"};
  const CommandCase moves[] = {
      {"three lines to their second line", seven, 1, 2,
       "\r" + Repeat(kDown, 3) + "\r" + Repeat(kUp, 2) + "\r", seven, 1, 3},
      // Lines 2-4 with their ends move in front of l7; the cursor stays on the
      // line it marked, whose number drops by the three lines taken out above.
      {"lines below themselves",
       seven,
       1,
       2,
       "\r" + Repeat(kDown, 3) + "\r" + Repeat(kDown, 3) + "\r",
       {"l1", "l5", "l6", "l2", "l3", "l4", "l7"},
       1,
       4},
      {"lines above themselves",
       seven,
       1,
       5,
       "\r" + Repeat(kDown, 2) + "\r" + Repeat(kUp, 6) + "\r",
       {"l5", "l6", "l1", "l2", "l3", "l4", "l7"},
       1,
       1},
      {"part of a line behind itself",
       {"abcdefgh"},
       2,
       1,
       "\r" + Repeat(kRight, 2) + "\r" + Repeat(kRight, 3) + "\r",
       {"adefbcgh"},
       5,
       1},
      {"part of a line in front of itself",
       {"abcdefgh"},
       5,
       1,
       "\r" + Repeat(kRight, 2) + "\r" + Repeat(kLeft, 5) + "\r",
       {"aefbcdgh"},
       2,
       1},
      {"part of a line to another line",
       {"abcdefgh", "xy"},
       2,
       1,
       "\r" + Repeat(kRight, 2) + "\r" + Repeat(kDown, 1) + Repeat(kLeft, 2) + "\r",
       {"adefgh", "xbcy"},
       2,
       2},
      {"lines into the middle of a line",
       {"one", "two", "three"},
       2,
       1,
       "\r" + Repeat(kDown, 1) + "\r" + Repeat(kDown, 1) + Repeat(kRight, 1) + "\r",
       {"owo", "thne", "tree"},
       3,
       2},
  };
  for (const CommandCase& c : moves) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.column, c.line, c.line);
    HeadlessPushKeys(c.keys);
    RunMoveBlock(ProgramEditor());
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_EQ(pos_.column, c.expectedColumn);
    EXPECT_EQ(pos_.line, c.expectedLine);
    // The line number and the pointer to the current line are separate and must still agree after
    // lines were taken out above the cursor.
    EXPECT_EQ(LineAt(pos_.line), ProgramEditor().view.current);
    // Checked for each case, also the one where the target lies in the block and nothing moves.
    EXPECT_TRUE(ProgramEditor().settings.redrawAfterInsert);
    EXPECT_TRUE(ChainIsLinked(ProgramEditor().text.first));
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }
}

TEST_F(BlocksTest, MoveWithoutRoomForItsNewTextsChangesNothing) {
  const Lines text = {"l1", "l2", "l3", "l4"};
  Open(text, 2, 1, 1);
  // Set after Open, so the text and window have their memory and only the move runs short.
  SetHeapCapacity(HeapInUse() + 500);
  HeadlessPushKeys("\r" + Repeat(kDown, 1) + "\r" + Repeat(kDown, 2) + "\r");
  RunMoveBlock(ProgramEditor());
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(Text(), text);
  EXPECT_EQ(pos_.line, 4);
  SetHeapCapacity(kDefaultHeapCapacity);
}

TEST_F(BlocksTest, MarkingShowsItsPrompts) {
  Open({"one", "two"});
  std::string seen;
  // Collects the prompts in one string with a bar after each, so a missing, repeated or misplaced
  // prompt shows up in a single comparison.
  auto promptRow = [&]() {
    std::string row;
    for (int col = 2; col <= 30; ++col) row += static_cast<char>(PeekChar(col, 3));
    seen += TrimRight(row) + "|";
  };
  // Each step looks at the screen while the editor waits and only then gives its keys, which lead
  // to the next prompt.
  steps_.Add(promptRow, "\r");
  steps_.Add(promptRow, std::string(1, kDown) + "\r");
  steps_.Add(promptRow, "\r");
  RunCopyBlock(ProgramEditor());
  EXPECT_EQ(seen, "  Blockanfang <RETURN>|  Blockende <RETURN>|  Neue Position <RETURN>|");
  EXPECT_TRUE(steps_.Done());
}

TEST_F(BlocksTest, WriteBlockToFile) {
  const Lines text = {"one", "two", "three", "four"};
  struct Case {
    const char* name;
    int column, line;
    std::string keys;
    std::string bytes;
  };
  const Case cases[] = {
      {"one line with its end", 1, 3, "\r" + Repeat(kDown, 1) + "\r", "three\r\n"},
      {"columns 2-4", 2, 3, "\r" + Repeat(kRight, 3) + "\r", "hre"},
      {"over lines", 2, 1, "\r" + Repeat(kDown, 3) + Repeat(kRight, 1) + "\r",
       "ne\r\ntwo\r\nthree\r\nfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(text, c.column, c.line, c.line);
    // The file name is asked for after the second mark, so it follows the marking keys in the
    // queue.
    HeadlessPushKeys(c.keys + "block.txt\r");
    RunWriteBlock(ProgramEditor());
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(ReadBytes("block.txt"), c.bytes);
    EXPECT_EQ(Text(), text);
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }

  // A file that cannot be created, and an empty name, end the command quietly.
  Open(text, 1, 1, 1);
  HeadlessPushKeys("\r" + Repeat(kDown, 1) + "\rnodir/x.txt\r");
  RunWriteBlock(ProgramEditor());
  HeadlessPushKeys("\r" + Repeat(kDown, 1) + "\r\r");
  RunWriteBlock(ProgramEditor());
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_FALSE(std::filesystem::exists("nodir"));
  EXPECT_EQ(Text(), text);
  // The name keeps its first 40 characters.
  HeadlessPushKeys("\r" + Repeat(kRight, 1) + "\r" + std::string(40, 'n') + "EXTRA\r");
  RunWriteBlock(ProgramEditor());
  EXPECT_EQ(ReadBytes(std::string(40, 'n')), "t");  // line 3 by now
}

// A block file cut short by a full disk is reported, and an old file of the
// name stays as it was; the text is unchanged.
TEST_F(BlocksTest, BlockFileThatCannotBeWrittenWholeIsReported) {
  const Lines text = {std::string(200, 'a'), std::string(200, 'b'), "c"};
  WriteBytes("block.txt", "alt");
  Open(text, 1, 1, 1);
  std::string shown;
  // Runs once the pushed keys are used up and the message waits; the blank it gives ends the
  // message.
  steps_.Add([&] { shown = ScreenRow(13); }, " ");
  HeadlessPushKeys("\r" + Repeat(kDown, 2) + "\rblock.txt\r");
  {
    // The block has 404 bytes, two lines of 200 with their ends, so writing breaks off at 100. The
    // limit lasts only for this scope and does not touch the checks below.
    FileSizeLimit full(100);
    RunWriteBlock(ProgramEditor());
  }
  EXPECT_TRUE(steps_.Done());
  EXPECT_NE(shown.find("Text konnte nicht korrekt abgespeichert werden"), std::string::npos);
  EXPECT_EQ(ReadBytes("block.txt"), "alt");
  EXPECT_EQ(Text(), text);
  // Only the old block.txt may be in the folder; a half-written file under another name would make
  // the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(BlocksTest, ReadFileIntoText) {
  WriteBytes("in.txt", "first\r\nsecond\r\n");
  WriteBytes("one.txt", "XY");
  WriteBytes("empty.txt", "");
  struct Case {
    const char* name;
    std::string keys;
    Lines expected;
  };
  // The text before the cursor is "abc" and the rest "def". A file that ends with a line end puts
  // "def" on a line of its own, while "XY" without one stays within the line. After a missing file
  // the prompt takes a second name from the same queue.
  const Case cases[] = {
      {"ends with a line end", "in.txt\r", {"abcfirst", "second", "def", "next"}},
      {"one line", "one.txt\r", {"abcXYdef", "next"}},
      {"empty file", "empty.txt\r", {"abcdef", "next"}},
      {"asks again for a missing file", "missing.txt\rone.txt\r", {"abcXYdef", "next"}},
      {"empty name", "\r", {"abcdef", "next"}},
      // A name that wraps the prompt row is refused, and the text is redrawn.
      {"long name", std::string(90, 'm') + "\r\r", {"abcdef", "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({"abcdef", "next"}, 4, 1, 1);
    HeadlessPushKeys(c.keys);
    RunReadFile(ProgramEditor());
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    // The cursor stays in front of what was read in, whatever the number of lines.
    EXPECT_EQ(pos_.column, 4);
    EXPECT_EQ(Text(), c.expected);
    EXPECT_TRUE(ChainIsLinked(ProgramEditor().text.first));
    EXPECT_EQ(PeekChar(2, 4), c.expected[0][0]);  // text row 1 on screen
    EXPECT_EQ(PeekChar(2, 5), c.expected[1][0]);
    FreeLines(ProgramEditor(), ProgramEditor().text.first);
    CloseWindow(window_);
  }
}

TEST_F(BlocksTest, WrittenBlockReadsBackByteForByte) {
  // Trailing blanks survive in a line that was never the current one.
  std::string bytes = "a\x01\x84\xE1\r\nmiddle line  \r\n\r\nend";
  WriteBytes("src.txt", bytes);
  Open({""}, 1, 1, 1);
  HeadlessPushKeys("src.txt\r");
  RunReadFile(ProgramEditor());
  EXPECT_EQ(Text(), (Lines{"a\x01\x84\xE1", "middle line  ", "", "end"}));
  // The whole text as one block: from 1,1 to behind the last character
  // (Ctrl-Q C, which leaves the lines in between as they are).
  HeadlessPushKeys("\r\x11\x03\rout.txt\r");
  RunWriteBlock(ProgramEditor());
  EXPECT_EQ(ReadBytes("out.txt"), bytes);
}

}  // namespace
