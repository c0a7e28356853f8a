/*
 * Checks, byte by byte, the two files CreatePrintFile writes for small projects held in memory:
 * the print file TEST.PRT and the contents file TEST.CHP. A test first changes Options, then adds
 * topics with Add or AddOnNewPage and their texts with Put, then prints and reads the results back
 * with Get. The larger expectations are built with Expect, which lays out page headers, margins
 * and form feeds on its own, so a change in the page layout has to be made there too. The later
 * tests cover unusual linked names, failing writes, a key pressed during the walk and the parsing
 * of printer codes.
 */
#include "zweig/output/print_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/keyboard.h"
#include "tests/support/headless_session.h"
#include "tests/zweig/output/project_fixture.h"
#include "zweig/config/options.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCrLf[] = "\r\n";

// The count must not be negative: cast to size_t it would become a huge length and the string
// constructor would throw. The same holds for Sp.
std::string Dots(int n) {
  return std::string(static_cast<std::size_t>(n), '.');
}
std::string Sp(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The expected print file, built page line by page line.
struct Expect {
  explicit Expect(int leftMargin = 0, int topMargin = 0) : margin(leftMargin), top(topMargin) {}
  int margin;
  int top;
  int width = 30;
  char rule = '=';
  std::string out;

  // The top margin lines and the empty line under the rule carry no left margin, the title and the
  // rule do. The title is centred by integer division: with width 30, "1" gets (30 - 1) / 2 = 14
  // blanks and "Inhaltsverzeichnis" (30 - 18) / 2 = 6.
  Expect& Header(const std::string& title) {
    for (int i = 0; i < top; ++i) out += kCrLf;
    out += Sp(margin) + Sp((width - static_cast<int>(title.size())) / 2) + title + kCrLf;
    out += Sp(margin) + std::string(static_cast<std::size_t>(width), rule) + kCrLf;
    out += kCrLf;
    return *this;
  }
  // An empty line still gets the left margin, so with a margin of 2 it is two blanks and a line
  // end, not a bare line end.
  Expect& Line(const std::string& text = "") {
    out += Sp(margin) + text + kCrLf;
    return *this;
  }
  Expect& FormFeed() {
    out += '\f';
    return *this;
  }
  Expect& Bytes(const std::string& bytes) {
    out += bytes;
    return *this;
  }
};

class PrintFileTest : public ProjectWalkTest {
 protected:
  // A topic that starts a new page.
  TreeNode* AddOnNewPage(TreeNode* parent, const std::string& heading, const std::string& file) {
    TreeNode* node = Add(parent, heading, file);
    // Add has no parameter for this flag, so it is set afterwards in the record the tree node
    // holds.
    AsTopic(node->data).newPage = 1;
    return node;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Options.globalPath)) {
      names.push_back(e.path().filename().string());
    }
    // A directory iterator promises no order; without the sort the comparisons with fixed lists
    // would depend on the file system.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PrintFileTest, DefaultSettingsGiveChapterAndContentsPages) {
  Options.printerInit = "27 64";
  Options.printerReset = "27 69";
  TreeNode* topic = Add(nullptr, "Imkerei", "BIENEN.TXT");
  Add(topic, "Bienenstock");
  Put("BIENEN.TXT", "Die Biene fliegt.\r\nSie sammelt Nektar.\r\n");

  bool failed = true;
  failed = !CreatePrintFile();
  EXPECT_FALSE(failed);

  // This test sets no page options, so the left margin of 12, the width of 63 and the rule
  // character 0xC4 are the defaults it pins down.
  const std::string m = Sp(12);
  const std::string rule = m + std::string(63, '\xC4') + kCrLf;
  // A contents line fills the text width: 4 columns for the number, the heading, dots up to column
  // 58, then a blank and the page number right-aligned in 4. For "1   Imkerei", 11 characters,
  // that makes 47 dots and 58 + 5 = 63.
  const std::string toc1 = "1   Imkerei" + Dots(58 - 11) + "    1";
  const std::string toc2 = "1.1 Bienenstock" + Dots(58 - 15) + "    1";
  ASSERT_EQ(toc1.size(), 63u);
  // The init codes come before the first page header and the reset codes after the last line end.
  // A form feed stands only between pages, here between the chapter page and the contents page.
  const std::string expected = std::string("\x1B\x40") +                           //
                               m + Sp(31) + "1" + kCrLf + rule + kCrLf +           //
                               m + "1 Imkerei" + kCrLf + m + kCrLf +               //
                               m + "Die Biene fliegt." + kCrLf +                   //
                               m + "Sie sammelt Nektar." + kCrLf +                 //
                               m + kCrLf +                                         //
                               m + "1.1 Bienenstock" + kCrLf + m + kCrLf + "\f" +  //
                               m + Sp(22) + "Inhaltsverzeichnis" + kCrLf + rule + kCrLf + m + toc1 +
                               kCrLf + m + kCrLf +             //
                               m + toc2 + kCrLf + m + kCrLf +  //
                               m + kCrLf + "\x1B\x45";
  EXPECT_EQ(Get("TEST.PRT"), expected);
  // The contents file holds the same entries without margin, page header or the extra empty line
  // that closes the print file.
  EXPECT_EQ(Get("TEST.CHP"), toc1 + kCrLf + kCrLf + toc2 + kCrLf + kCrLf);
}

// One small project under a table of settings. "Anfang" asks for a new page
// at the very start of the file (no empty page); "Ende" asks for one later
// and links a file that does not exist (heading only).
struct SettingsCase {
  // The name becomes part of the test's name, so it must be unique and made of letters and digits.
  // Settings and expectation are functions because the table is built before any test starts: they
  // have to run after SetUp, which would otherwise undo the settings.
  const char* name;
  std::function<void()> settings;
  std::function<std::string()> expected;
};

// The contents lines of the project with a number column of 4: avail 21.
std::string Toc(const std::string& column, const std::string& heading, int page) {
  std::string pageText = std::to_string(page);
  // Number column 4, heading and dots 21, blank and page number 5 add up to the width of 30:
  // "Anfang" gets 15 dots. A heading longer than 21 characters would make the dot count negative.
  return column + heading + Dots(21 - static_cast<int>(heading.size())) + " " +
         Sp(4 - static_cast<int>(pageText.size())) + pageText;
}

void NarrowPage(int margin, int top, int linesPerPage) {
  Options.textWidth = 30;
  Options.leftMargin = static_cast<uint16_t>(margin);
  Options.topMargin = static_cast<uint16_t>(top);
  Options.linesPerPage = static_cast<uint16_t>(linesPerPage);
  Options.separator = "=";
  // Comes last so that it runs with the new width and separator already in Options.
  BuildFillStrings();
}

// Margin and top margin as given, 55 lines a page.
std::string PlainPages(Expect e, const std::string& on = "", const std::string& off = "") {
  // "Mitte" stays on page 1 because 55 lines leave room; "Ende" goes to page 2 only through its
  // new page flag. The on and off bytes enclose number and heading in the chapters, never the page
  // headers or the contents lines.
  e.Header("1").Line(on + "1 Anfang" + off).Line().Line("Alpha").Line("Beta").Line();
  e.Line(on + "1.1 Mitte" + off).Line().FormFeed();
  e.Header("2").Line(on + "2 Ende" + off).Line().FormFeed();
  e.Header("Inhaltsverzeichnis");
  e.Line(Toc("1   ", "Anfang", 1)).Line().Line(Toc("1.1 ", "Mitte", 1)).Line();
  e.Line(Toc("2   ", "Ende", 2)).Line().Line();
  return e.out;
}

const SettingsCase kSettingsCases[] = {
    {"MarginTwo", [] { NarrowPage(2, 0, 55); }, [] { return PlainPages(Expect(2)); }},
    {"TopMarginTwoNoLeftMargin", [] { NarrowPage(0, 2, 55); },
     [] { return PlainPages(Expect(0, 2)); }},
    {"UnderlinedHeadings",
     [] {
       NarrowPage(0, 0, 55);
       Options.underlineHeadings = 1;
     },
     [] {
       // The length is given because the sequence that ends underlining has a zero byte, at which
       // a plain C string would stop.
       return PlainPages(Expect(), std::string("\x1B\x2D\x01", 3), std::string("\x1B\x2D\0", 3));
     }},
    {"PrinterCodes",
     [] {
       NarrowPage(0, 0, 55);
       Options.printerInit = "27 64";
       // Two blanks in a row enclose an empty piece, which gives a zero byte, and 300 is dropped
       // as too large for a byte. What remains is 27, 0, 69.
       Options.printerReset = "27  69 300";
     },
     [] { return "\x1B\x40" + PlainPages(Expect()) + std::string("\x1B\0\x45", 3); }},
    {"SixLinesBreakInsideTheText", [] { NarrowPage(0, 0, 6); },
     [] {
       // The break comes after the seventh line, one more than linesPerPage, with the three header
       // lines counted. It takes the place of the empty line after "Beta", so the next page starts
       // with the heading at once. The contents break in the same way after their second entry.
       Expect e;
       e.Header("1").Line("1 Anfang").Line().Line("Alpha").Line("Beta").FormFeed();
       e.Header("2").Line("1.1 Mitte").Line().FormFeed();
       e.Header("3").Line("2 Ende").Line().FormFeed();
       e.Header("Inhaltsverzeichnis");
       e.Line(Toc("1   ", "Anfang", 1)).Line().Line(Toc("1.1 ", "Mitte", 2)).Line().FormFeed();
       e.Header("Inhaltsverzeichnis").Line(Toc("2   ", "Ende", 3)).Line().Line();
       return e.out;
     }},
    {"EightLinesBreakBeforeAHeadingNearTheEnd", [] { NarrowPage(0, 0, 8); },
     [] {
       // Page 1 is full with 8 lines, so "1.1 Mitte" moves on although it asks for no new page.
       // The contents reach 3 + 6 = 9 lines and break there, so the file ends with a form feed and
       // has no closing empty line.
       Expect e;
       e.Header("1").Line("1 Anfang").Line().Line("Alpha").Line("Beta").Line().FormFeed();
       e.Header("2").Line("1.1 Mitte").Line().FormFeed();
       e.Header("3").Line("2 Ende").Line().FormFeed();
       e.Header("Inhaltsverzeichnis");
       e.Line(Toc("1   ", "Anfang", 1)).Line().Line(Toc("1.1 ", "Mitte", 2)).Line();
       e.Line(Toc("2   ", "Ende", 3)).Line().FormFeed();
       return e.out;
     }},
    {"TenLinesBreakWhenFewerThanThreeLinesAreLeft", [] { NarrowPage(0, 0, 10); },
     [] {
       // After 8 of 10 lines only two are left, too few for a heading, and "1.1 Mitte" starts page
       // 2. The contents end at exactly 10 lines with the closing one, which causes no break.
       Expect e;
       e.Header("1").Line("1 Anfang").Line().Line("Alpha").Line("Beta").Line().FormFeed();
       e.Header("2").Line("1.1 Mitte").Line().FormFeed();
       e.Header("3").Line("2 Ende").Line().FormFeed();
       e.Header("Inhaltsverzeichnis");
       e.Line(Toc("1   ", "Anfang", 1)).Line().Line(Toc("1.1 ", "Mitte", 2)).Line();
       e.Line(Toc("2   ", "Ende", 3)).Line().Line();
       return e.out;
     }},
    {"DepthOneLeavesSubtopicsUnnumbered",
     [] {
       NarrowPage(0, 0, 55);
       Options.depth = 1;
     },
     [] {
       // Number column 2: avail 23.
       Expect e;
       // "Mitte" lies below the numbered depth: it is printed without a number and gets no
       // contents line. With the narrower number column "Anfang" is followed by 23 - 6 = 17 dots.
       e.Header("1").Line("1 Anfang").Line().Line("Alpha").Line("Beta").Line();
       e.Line("Mitte").Line().FormFeed();
       e.Header("2").Line("2 Ende").Line().FormFeed();
       e.Header("Inhaltsverzeichnis");
       e.Line("1 Anfang" + Dots(17) + "    1").Line();
       e.Line("2 Ende" + Dots(19) + "    2").Line().Line();
       return e.out;
     }},
};

class PrintFileSettingsTest : public PrintFileTest,
                              public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(PrintFileSettingsTest, WritesTheProjectByteForByte) {
  GetParam().settings();
  TreeNode* first = AddOnNewPage(nullptr, "Anfang", "A.TXT");
  Add(first, "Mitte");
  AddOnNewPage(nullptr, "Ende", "FEHLT.TXT");
  Put("A.TXT", "Alpha\r\nBeta\r\n");

  EXPECT_TRUE(CreatePrintFile());
  EXPECT_EQ(Get("TEST.PRT"), GetParam().expected());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintFileSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintFileTest, LongHeadingIsCutAtBlanksOrHard) {
  // Number column 2, text width 20: avail 13.
  Options.textWidth = 20;
  Options.leftMargin = 0;
  Add(nullptr, "Abcdefghijklm Nop qrstuvwxyzABCDEFGHIJ Ende");
  ASSERT_TRUE(CreatePrintFile());

  // The first word fills the 13 columns exactly, "Nop" is cut at the blank because the next word
  // does not fit behind it, and that word is cut hard after "ABC". The rest has 12 characters,
  // leaving one dot; dots and page number stand in the last line only.
  const std::string last = "  DEFGHIJ Ende. " + Sp(3) + "1";
  ASSERT_EQ(last.size(), 20u);
  EXPECT_EQ(Get("TEST.CHP"),
            std::string("1 Abcdefghijklm\r\n  Nop\r\n  qrstuvwxyzABC\r\n") + last + kCrLf + kCrLf);
  EXPECT_NE(Get("TEST.PRT")
                .find("\r\n1 Abcdefghijklm\r\n  Nop\r\n  qrstuvwxyzABC\r\n  DEFGHIJ Ende\r\n\r\n"),
            std::string::npos);
}

// Eight levels of numbers leave no room for the heading in 20 columns: it
// still comes out, one character a line.
TEST_F(PrintFileTest, NumbersWiderThanTheTextWidthStillPrintTheHeading) {
  Options.textWidth = 20;
  Options.leftMargin = 0;
  TreeNode* topic = nullptr;
  // Each round hangs the new topic under the one before, so "Ab" ends up on level 8. Its number
  // has 15 characters and a blank, which leaves 20 - 16 - 5 = -1 columns in the contents; one
  // character a line is the least, and the line grows to 22 columns.
  for (int level = 1; level <= 7; ++level) topic = Add(topic, "E");
  Add(topic, "Ab");
  ASSERT_TRUE(CreatePrintFile());
  EXPECT_NE(Get("TEST.PRT").find("\r\n1.1.1.1.1.1.1.1 A\r\n" + Sp(16) + "b\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(Get("TEST.CHP").find("\r\n1.1.1.1.1.1.1.1 A\r\n" + Sp(16) + "b    1\r\n\r\n"),
            std::string::npos);
}

TEST_F(PrintFileTest, HundredthSiblingShowsTwoDigits) {
  for (int i = 1; i <= 100; ++i) Add(nullptr, "T" + std::to_string(i));
  ASSERT_TRUE(CreatePrintFile());
  const std::string prt = Get("TEST.PRT");
  // The number 100 is cut to its first two digits. The tenth topic also prints 10, but its heading
  // is T10, so this text can match the hundredth only.
  EXPECT_NE(prt.find(Sp(12) + "10 T100\r\n"), std::string::npos);
  EXPECT_NE(prt.find(Sp(12) + "99 T99\r\n"), std::string::npos);
  // Number column 3 for every entry.
  EXPECT_EQ(Get("TEST.CHP").substr(0, 10), "1  T1.....");
}

TEST_F(PrintFileTest, TextLinesLongerThan255CharactersGoOnInTheNextLine) {
  Options.leftMargin = 0;
  Add(nullptr, "Lang", "LANG.TXT");
  // The letters change at the point of the cut, so a piece that is one character too long or too
  // short shows. The text width of 63 does not apply to linked texts, only the limit of 255 does.
  const std::string line = std::string(255, 'a') + std::string(45, 'b');
  Put("LANG.TXT", line + "\r\n\r\nkurz\r\n");
  ASSERT_TRUE(CreatePrintFile());
  EXPECT_NE(Get("TEST.PRT")
                .find("\r\n\r\n" + std::string(255, 'a') + kCrLf + std::string(45, 'b') +
                      "\r\n\r\nkurz\r\n\r\n"),
            std::string::npos);
}

TEST_F(PrintFileTest, LinkedNamesOutsideTheProjectOrOfThePrintFileAreNotRead) {
  Options.leftMargin = 0;
  // This file lies one level above the project folder, where the backslash path of the first topic
  // points. The second topic names the print file itself in small letters, so the comparison must
  // ignore case.
  std::ofstream(folder_->Path() / "A.TXT", std::ios::binary) << "draussen\r\n";
  Add(nullptr, "Pfad", "..\\A.TXT");
  Add(nullptr, "Selbst", "test.prt");
  ASSERT_TRUE(CreatePrintFile());
  const std::string prt = Get("TEST.PRT");
  EXPECT_EQ(prt.find("draussen"), std::string::npos);
  // Everything before the first form feed is the chapter page. Each heading is followed by an
  // empty line and the next heading, which shows that no text came in between.
  const std::string chapters = prt.substr(0, prt.find('\f'));
  const std::string tail = "1 Pfad\r\n\r\n2 Selbst\r\n\r\n";
  ASSERT_GE(chapters.size(), tail.size());
  EXPECT_EQ(chapters.substr(chapters.size() - tail.size()), tail);
}

TEST_F(PrintFileTest, TextsLinkedUnderThePrintFilesNamesAreNeverReplaced) {
  for (const char* name : {"TEST.PRT", "test.chp"}) {
    SCOPED_TRACE(name);
    // SetUp has already made a tree. Each round drops it and empties the folder, so that the
    // topics and the text of the round before do not count.
    DropProjectTree();
    NewProjectTree(Options.projectName, "TEST");
    for (const auto& e : fs::directory_iterator(Options.globalPath)) fs::remove(e.path());
    Put(name, "mein Kapitel\r\n");
    Add(nullptr, "Eins");
    Add(nullptr, "Kapitel", name);
    bool failed = false;
    failed = !CreatePrintFile();
    EXPECT_TRUE(failed);
    EXPECT_EQ(Get(name), "mein Kapitel\r\n");
    // The linked text is the only file left: the refusal leaves neither of the two output files
    // nor a scratch file behind.
    EXPECT_EQ(Names().size(), 1u);
  }
}

TEST_F(PrintFileTest, FilesAreCreatedWithUpperCaseNames) {
  Options.projectName = "Test";
  Add(nullptr, "Eins");
  ASSERT_TRUE(CreatePrintFile());
  EXPECT_EQ(Names(), (std::vector<std::string>{"TEST.CHP", "TEST.PRT"}));
}

TEST_F(PrintFileTest, ProjectWithoutTopicsGivesTwoEmptyFiles) {
  // A code is set on purpose: without topics not even the init bytes are written, and the call
  // still succeeds with both files empty.
  Options.printerInit = "27";
  bool failed = true;
  failed = !CreatePrintFile();
  EXPECT_FALSE(failed);
  EXPECT_EQ(Names(), (std::vector<std::string>{"TEST.CHP", "TEST.PRT"}));
  EXPECT_EQ(Get("TEST.PRT"), "");
  EXPECT_EQ(Get("TEST.CHP"), "");
}

TEST_F(PrintFileTest, PrintFileThatCannotBeCreatedFailsWithNothingWritten) {
  Add(nullptr, "Eins");
  // This folder does not exist. The 6 characters are taken off again below so that Names lists the
  // real project folder.
  Options.globalPath += "fehlt/";
  bool failed = false;
  failed = !CreatePrintFile();
  EXPECT_TRUE(failed);
  Options.globalPath.resize(Options.globalPath.size() - 6);
  EXPECT_TRUE(Names().empty());
}

// The old print file and contents file stay as they were when the new ones
// cannot be written whole: a full disk, a contents file that cannot be
// created, a print file linked to a device.
TEST_F(PrintFileTest, FilesThatCannotBeWrittenWholeLeaveTheOldOnes) {
  Add(nullptr, "Eins", "E.TXT");
  Put("E.TXT", std::string(3000, 'e') + "\r\n");
  Put("TEST.PRT", "alte Druck-Datei");
  Put("TEST.CHP", "altes Verzeichnis");
  // Each limit is below the 3,002 bytes of the linked text, so the print file fails every time.
  // With 100 bytes the contents file, 67 bytes long, would fit; it must not replace the old one on
  // its own.
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{2000}}) {
    SCOPED_TRACE(limit);
    FileSizeLimit full(limit);
    EXPECT_FALSE(CreatePrintFile());
  }
  EXPECT_EQ(Get("TEST.PRT"), "alte Druck-Datei");
  EXPECT_EQ(Get("TEST.CHP"), "altes Verzeichnis");
  EXPECT_EQ(Names(), (std::vector<std::string>{"E.TXT", "TEST.CHP", "TEST.PRT"}));

  fs::remove(Path("TEST.CHP"));
  // A directory under the contents file's name cannot be replaced by a file, and the old print
  // file must then stay too.
  fs::create_directory(Path("TEST.CHP"));
  EXPECT_FALSE(CreatePrintFile());
  EXPECT_EQ(Get("TEST.PRT"), "alte Druck-Datei");

  fs::remove(Path("TEST.CHP"));
  fs::remove(Path("TEST.PRT"));
  std::error_code ec;
  // Linux's /dev/full refuses every write as a full disk does. Where the link cannot be made, the
  // rest of the test is left out.
  fs::create_symlink("/dev/full", Path("TEST.PRT"), ec);
  if (ec) return;
  EXPECT_FALSE(CreatePrintFile());
  EXPECT_EQ(Names(), (std::vector<std::string>{"E.TXT", "TEST.PRT"}));
}

// A linked name that is a named pipe or an endless device is a file that
// cannot be opened: its topic is printed with the heading only, at once.
// A linked text without line ends is printed in lines of 255 characters
// without taking memory of its size.
TEST_F(PrintFileTest, LinkedPipesDevicesAndHugeLinesArePrintedSafely) {
  Options.leftMargin = 0;
  // Opening a pipe for reading waits until someone writes to it, and /dev/zero never ends: reading
  // either would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(Path("ROHR.TXT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", Path("NULL.TXT"));
  Add(nullptr, "Rohr", "ROHR.TXT");
  Add(nullptr, "Null", "NULL.TXT");
  ASSERT_TRUE(CreatePrintFile());
  const std::string prt = Get("TEST.PRT");
  const std::string chapters = prt.substr(0, prt.find('\f'));
  const std::string tail = "1 Rohr\r\n\r\n2 Null\r\n\r\n";
  ASSERT_GE(chapters.size(), tail.size());
  EXPECT_EQ(chapters.substr(chapters.size() - tail.size()), tail);

  if (!ZW_MEMORY_LIMITS) return;
  MakeHoleFile(Path("LEER.TXT"), 16 << 20);
  Add(nullptr, "Leer", "LEER.TXT");
  // The limit is half the size of the text, so a reader that takes the whole line into memory goes
  // past it. The print file must be larger than the text because line ends are added.
  EXPECT_TRUE(WithinMemory([] { static_cast<void>(CreatePrintFile()); }, 8 << 20));
  EXPECT_GT(fs::file_size(Path("TEST.PRT")), 16u << 20);
}

TEST_F(PrintFileTest, KeyStopsTheWalkAndTheFileIsStillComplete) {
  Options.leftMargin = 0;
  Options.textWidth = 30;
  Options.printerReset = "27 69";
  Add(nullptr, "Eins", "E.TXT");
  Add(nullptr, "Zwei", "Z.TXT");
  Put("E.TXT", "eins\r\n");
  Put("Z.TXT", "zwei\r\n");
  // The key waits before the walk begins, so it stops after the first topic. The call reports
  // failure, yet contents and reset codes are written, and the key is used up.
  HeadlessPushKey(KeyF1);

  bool failed = false;
  failed = !CreatePrintFile();
  EXPECT_TRUE(failed);
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  const std::string prt = Get("TEST.PRT");
  EXPECT_EQ(prt.find("Zwei"), std::string::npos);
  EXPECT_EQ(prt.find("zwei"), std::string::npos);
  EXPECT_NE(prt.find("Inhaltsverzeichnis"), std::string::npos);
  EXPECT_EQ(Get("TEST.CHP"), "1 Eins" + Dots(19) + "    1\r\n\r\n");
  EXPECT_EQ(prt.substr(prt.size() - 4), std::string("\r\n\x1B\x45"));
}

TEST(PrinterCodeBytesTest, DecimalPiecesBetweenSingleBlanks) {
  const struct {
    const char* text;
    // A std::string with explicit lengths, because several results hold zero bytes. A piece that
    // is empty or not purely decimal gives 0, even "1a"; a number above 255 is dropped, not
    // wrapped, so "300" gives nothing.
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"27 64", "\x1B\x40"},
      {"27  64", std::string("\x1B\0\x40", 3)},
      {"27 ", std::string("\x1B\0", 2)},
      {"300", ""},
      {"255 256 0", std::string("\xFF\0", 2)},
      {"x 1a 7", std::string("\0\0\x07", 3)},
      {"99999999999999999999", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrinterCodeBytes(c.text), c.bytes) << '"' << c.text << '"';
  }
}

}  // namespace
