#include "zweig/output/formatter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_faults.h"

namespace fs = std::filesystem;

namespace {

class FormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = FastScratchBase() + "/zwfmtXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Ends in a slash because FormatFile takes the directory and the bare name separately, and tests
  // append to it or swap its last character.
  std::string Dir() const { return dir_.string() + "/"; }
  void Put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the formatter opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so where empty output is expected only Entries shows
  // that the file still exists.
  std::string Get(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(dir_ / name)); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    // The iteration order of a directory is unspecified; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Width and indent are narrowed to uint8_t for the call, so a case must keep them within 0 to 255.
struct FormatCase {
  const char* what;
  std::string input;
  int width;
  int indent;
  char alignment;
  std::string expected;
};

TEST_F(FormatterTest, FormatsFilesByteForByte) {
  const FormatCase cases[] = {
      {"exact fit, trailing blank dropped, indent line at the end", "aaa bbbb ccccc dd\r\n\r\n", 10,
       2, 'L', "  aaa bbbb\r\nccccc dd\r\n\r\n \r\n"},
      {"overflow line justified, last line keeps its blank", "aaa bbb ccc dddddd\r\n", 16, 0, 'B',
       "aaa   bbb    ccc\r\ndddddd \r\n"},
      {"last line of every paragraph unjustified", "aaa bbb ccc dddddd\r\n\r\neee\r\n", 16, 0, 'B',
       "aaa   bbb    ccc\r\ndddddd \r\n\r\neee \r\n"},
      {"exactly filled last line under B has no blank", "aaaa bbbb\r\n", 9, 0, 'B',
       "aaaa bbbb\r\n"},
      {"justified first line: indent grows too", "aaa bbb ccc dddddddd\r\n", 20, 3, 'B',
       "      aaa  bbb   ccc\r\ndddddddd \r\n"},
      {"long word under L", "ab abcdefgh cd\r\n", 5, 0, 'L', "ab\r\nabcdefgh\r\ncd\r\n"},
      {"long word under R", "ab abcdefgh cd\r\n", 5, 0, 'R', "   ab\r\nabcdefgh\r\n   cd\r\n"},
      {"long word under C", "ab abcdefgh cd\r\n", 5, 0, 'C', " ab\r\nabcdefgh\r\n cd\r\n"},
      {"long word under B", "ab abcdefgh cd\r\n", 5, 0, 'B', "ab\r\nabcdefgh\r\ncd \r\n"},
      {"first word too long: empty pending line written", "abcdefgh\r\n", 5, 0, 'L',
       "\r\nabcdefgh\r\n"},
      {"first word too long: indent line written", "abcdefgh ab\r\n", 5, 2, 'L',
       " \r\nabcdefgh\r\nab\r\n"},
      {"blank-only line does not end the paragraph", "aa\r\n   \r\nbb\r\n", 20, 0, 'L',
       "aa bb\r\n"},
      {"several trailing blanks continue like one", "aa   \r\nbb \r\ncc\r\n", 20, 0, 'L',
       "aa bb cc\r\n"},
      {"every empty line gives one empty line", "aa\r\n\r\n\r\nbb\r\n", 20, 0, 'L',
       "aa\r\n\r\n\r\nbb\r\n"},
      {"empty file, indent 2", "", 20, 2, 'L', " \r\n"},
      {"empty file, indent 1 aligns to nothing", "", 20, 1, 'L', ""},
      {"empty file under B keeps the indent", "", 20, 3, 'B', "   \r\n"},
      {"centred lines with paragraph indent", "aa bb cc dd\r\n", 8, 1, 'C',
       "  aa bb\r\n cc dd\r\n"},
      {"lower-case alignment", "aa bb cc\r\n", 6, 0, 'r', " aa bb\r\n    cc\r\n"},
      {"unknown alignment only drops the blank", "aa bb cc\r\n", 6, 0, 'X', "aa bb\r\ncc\r\n"},
      {"LF, lone CR and Ctrl-Z in the input",
       "aa\nbb\rcc\r\n\x1A"
       "dd\r\n",
       20, 0, 'L', "aa bb cc\r\n"},
      {"tab is part of a word", "a\tb c\r\n", 4, 0, 'L', "a\tb\r\nc\r\n"},
      {"last line without a line end", "aa bb", 20, 0, 'L', "aa bb\r\n"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put("TEXT.TXT", c.input);
    EXPECT_TRUE(FormatFile(Dir(), "TEXT.TXT", static_cast<uint8_t>(c.width),
                           static_cast<uint8_t>(c.indent), c.alignment));
    EXPECT_EQ(Get("TEXT.TXT"), c.expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"TEXT.TXT"});
  }
}

// Words too long to be held are written straight through. They stand alone
// on their lines as any word longer than the width does, so the text formats
// exactly as the same text with short overlong words does.
TEST_F(FormatterTest, HugeWordsAndLinesFormatAsShortOnes) {
  const std::string x(9000, 'x'), y(300, 'y'), z(5000, 'z');
  const std::string shape = "ab X cd\r\nY\r\n\r\nZ X\r\nX Y a b c\r\n\r\nY";
  auto text = [&](const std::string& xs, const std::string& ys, const std::string& zs) {
    std::string out;
    for (char c : shape) {
      out += c == 'X' ? xs : c == 'Y' ? ys : c == 'Z' ? zs : std::string(1, c);
    }
    return out;
  };
  for (char alignment : {'L', 'R', 'C', 'B', 'X'}) {
    for (int indent : {0, 2}) {
      SCOPED_TRACE(std::string(1, alignment) + std::to_string(indent));
      Put("T.TXT", text("XXXXXXXXXXXX", "YYYYYYYYYYYYY", "ZZZZZZZZZZZZZZ"));
      ASSERT_TRUE(FormatFile(Dir(), "T.TXT", 10, static_cast<uint8_t>(indent), alignment));
      const std::string expected = text(x, y, z);
      std::string shortOut = Get("T.TXT");
      std::string longOut;
      char previous = 0;
      for (char c : shortOut) {
        // Each run of one capital is a word of the short text.
        const bool word = c == 'X' || c == 'Y' || c == 'Z';
        if (!word || c != previous) {
          longOut += c == 'X' ? x : c == 'Y' ? y : c == 'Z' ? z : std::string(1, c);
        }
        previous = c;
      }
      Put("T.TXT", expected);
      ASSERT_TRUE(FormatFile(Dir(), "T.TXT", 10, static_cast<uint8_t>(indent), alignment));
      EXPECT_TRUE(Get("T.TXT") == longOut) << shortOut;
    }
  }
}

// A text without line ends, as a linked binary may be, is formatted without
// taking memory in proportion to its size.
TEST_F(FormatterTest, TextWithoutLineEndsTakesNoMemoryOfItsSize) {
  if (!ZW_MEMORY_LIMITS) GTEST_SKIP() << "memory limits need the plain build";
  MakeHoleFile(Dir() + "LEER.TXT", 48 << 20);
  EXPECT_TRUE(WithinMemory([&] { static_cast<void>(FormatFile(Dir(), "LEER.TXT", 63, 0, 'B')); },
                           16 << 20));
  // The empty pending line, the word, and its blank (kept under B).
  EXPECT_EQ(fs::file_size(dir_ / "LEER.TXT"), (48u << 20) + 5);
}

struct AlignCase {
  std::string line;
  char alignment;
  int width;
  std::string expected;
};

TEST(AlignLine, AlignsAsTable) {
  // R and C pad only on the left: "abc" centred in 10 has 7 columns over and gets 7 / 2 = 3. B
  // works in passes from right to left in which each blank gains one, so a gap doubles per pass
  // until the width is reached. "aaa bbb ccc" to 20 lacks 9: the first pass makes both gaps 2, the
  // second makes both 4, and the last 3 blanks go to the right gap, giving 4 and 7. A leading
  // indent is stretched like a gap. Text already at or beyond the width is not stretched.
  const AlignCase cases[] = {
      // L: only one trailing blank goes
      {"abc def ", 'L', 20, "abc def"},
      {"abc  ", 'L', 20, "abc "},
      {"", 'L', 20, ""},
      {" ", 'L', 20, ""},
      // R
      {"abc ", 'R', 10, "       abc"},
      {"abcdefghij", 'R', 10, "abcdefghij"},
      {"abcdefghijkl", 'R', 10, "abcdefghijkl"},
      // C: odd remainder leaves the text left of centre
      {"abc", 'C', 10, "   abc"},
      {"abcd ", 'C', 10, "   abcd"},
      {"abcdefghijkl", 'C', 10, "abcdefghijkl"},
      // B
      {"aaa bbb ccc", 'B', 16, "aaa   bbb    ccc"},
      {"aaa bbb ccc", 'B', 20, "aaa    bbb       ccc"},
      {"   aaa bbb ccc", 'B', 20, "      aaa  bbb   ccc"},
      {"a b", 'B', 9, "a       b"},
      {"abc", 'B', 10, "abc"},
      {"abc ", 'B', 10, "abc"},
      {"aaa bbb ccc", 'B', 11, "aaa bbb ccc"},
      {"aaa bbb ccc dd", 'B', 11, "aaa bbb ccc dd"},
      {"a  b c", 'B', 9, "a    b  c"},  // a run of two blanks gains two per pass
      {"a b", 'b', 5, "a   b"},
      // anything else
      {"abc ", 'X', 10, "abc"},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.line + " " + c.alignment + std::to_string(c.width));
    EXPECT_EQ(AlignLine(c.line, c.alignment, c.width), c.expected);
  }
}

// Justification blank by blank, 1-based positions, as a reference for the
// pass-wise computation.
std::string JustifyByBlanks(std::string s, int width) {
  if (!s.empty() && s.back() == ' ') s.pop_back();
  // Zero or negative when the line fills or exceeds the width; the loop is then skipped and
  // nothing is cut off.
  int missing = width - static_cast<int>(s.size());
  auto blankAtOrBefore = [&](int p) {
    while (p > 0 && s[p - 1] != ' ') --p;
    return p;
  };
  int p = blankAtOrBefore(static_cast<int>(s.size()));
  // Without any blank nothing could be inserted, missing would never fall and the loop would not
  // end.
  if (p == 0) return s;
  while (missing > 0) {
    if (p > 0) {
      // p counts from 1, so this puts the new blank directly in front of the one found at p.
      s.insert(static_cast<std::size_t>(p - 1), 1, ' ');
      --missing;
    }
    // p - 1 is now the character before the new blank, so a blank added in this pass is not
    // counted again until the next. Reaching 0 starts a new pass at the end of the lengthened
    // string.
    p = p == 0 ? static_cast<int>(s.size()) : p - 1;
    p = blankAtOrBefore(p);
  }
  return s;
}

TEST(AlignLine, JustifyMatchesBlankByBlankInsertion) {
  // The fixed seed and the unsigned wraparound make the same 2000 lines on every run, so a failure
  // can be repeated.
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    // Lengths run from 0 to 59 and widths from 0 to 89, which covers empty lines, lines longer
    // than the width and lines with much to fill. About a third of the characters are blanks, so
    // leading, trailing and multiple blanks occur as well.
    const unsigned len = next(60);
    for (unsigned i = 0; i < len; ++i)
      line += next(3) == 0 ? ' ' : static_cast<char>('a' + next(26));
    const int width = static_cast<int>(next(90));
    SCOPED_TRACE("\"" + line + "\" width " + std::to_string(width));
    ASSERT_EQ(AlignLine(line, 'B', width), JustifyByBlanks(line, width));
  }
}

TEST(AlignLine, JustifiesToAFull255Characters) {
  std::string line;
  for (int i = 0; i < 50; ++i) line += "abcd ";  // 250 characters, 49 gaps after the blank goes
  const std::string out = AlignLine(line, 'B', 255);
  // 249 characters remain without the trailing blank, so 6 are missing. They go to the six
  // rightmost of the 49 gaps, one each: the first gap stays single and the last becomes double.
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(0, 5), "abcd ");
  EXPECT_EQ(out.substr(out.size() - 6), "  abcd");
}

TEST_F(FormatterTest, LongInputLinesLoseNoText) {
  std::string words;
  std::string line;
  for (int i = 0; i < 60; ++i) {
    std::string w = "w" + std::to_string(100 + i);
    line += w + " ";
    words += w + " ";
  }
  ASSERT_EQ(line.size(), 300u);
  const std::string longWord(300, 'x');
  Put("LONG.TXT", line + "\r\n" + longWord + "\r\n");

  ASSERT_TRUE(FormatFile(Dir(), "LONG.TXT", 63, 0, 'L'));

  std::istringstream out(Get("LONG.TXT"));
  std::string got;
  std::string outLine;
  std::vector<std::string> lines;
  while (std::getline(out, outLine)) {
    ASSERT_FALSE(outLine.empty());
    ASSERT_EQ(outLine.back(), '\r');
    outLine.pop_back();
    lines.push_back(outLine);
  }
  ASSERT_GE(lines.size(), 2u);
  // The long word stands whole and alone on the last line.
  EXPECT_EQ(lines.back(), longWord);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 63u);
    got += lines[i] + " ";
  }
  EXPECT_EQ(got, words);
}

// The text is read in pieces of 256 KB. A paragraph formats alike wherever
// it lies in the file: a paragraph in front of it (ended by an empty line)
// is placed so that a piece ends at each interesting place of it (in a word,
// between CR and LF, in a run of blanks, at a Ctrl-Z, in a word too long to
// be held).
TEST_F(FormatterTest, PiecesOfTheInputJoinWithoutASeam) {
  constexpr std::size_t kPiece = 256 * 1024;
  struct SeamCase {
    std::string tail;
    std::vector<std::size_t> seams;  // offsets in tail; empty: every offset
  };
  const std::string held(200, 'h'), streamed(300, 's');
  const SeamCase cases[] = {
      {"ab\r\ncd\r\n\r\nef  gh\r\rij\n\nk", {}},
      {"a   \r\n   \r\nb ab\x1A cd", {}},
      {"x " + held + " z\r\n", {0, 2, 3, 100, 201, 202, 203}},
      {"x " + streamed + "\r\nz " + streamed, {0, 2, 3, 257, 258, 302, 303, 304, 306, 500, 607}},
  };
  for (const SeamCase& c : cases) {
    std::vector<std::size_t> seams = c.seams;
    if (seams.empty()) {
      for (std::size_t k = 0; k <= c.tail.size(); ++k) seams.push_back(k);
    }
    for (char alignment : {'L', 'B'}) {
      Put("TAIL.TXT", c.tail);
      ASSERT_TRUE(FormatFile(Dir(), "TAIL.TXT", 10, 0, alignment));
      const std::string tailOut = Get("TAIL.TXT");
      for (std::size_t k : seams) {
        SCOPED_TRACE(std::string(1, alignment) + " seam at " + std::to_string(k) + " of " +
                     c.tail.substr(0, 12));
        std::string front;
        while (front.size() < kPiece - k - 4) front += "abcdefg ";
        front.resize(kPiece - k - 4);
        front += "\r\n\r\n";
        Put("FRONT.TXT", front);
        ASSERT_TRUE(FormatFile(Dir(), "FRONT.TXT", 10, 0, alignment));
        Put("T.TXT", front + c.tail);
        ASSERT_TRUE(FormatFile(Dir(), "T.TXT", 10, 0, alignment));
        EXPECT_TRUE(Get("T.TXT") == Get("FRONT.TXT") + tailOut);
      }
    }
  }
}

TEST_F(FormatterTest, WordLongerThanWidthAtWidthZeroTerminates) {
  Put("T.TXT", "abc de\r\n");
  EXPECT_TRUE(FormatFile(Dir(), "T.TXT", 0, 0, 'B'));
  EXPECT_EQ(Get("T.TXT"), "\r\nabc\r\nde \r\n");
}

TEST_F(FormatterTest, MissingFileFailsWithoutWorkFile) {
  Put("OTHER.TXT", "x\r\n");
  EXPECT_FALSE(FormatFile(Dir(), "NONE.TXT", 20, 0, 'L'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_FALSE(FormatFile(Dir() + "nodir/", "OTHER.TXT", 20, 0, 'L'));
}

// A text on a full disk, a read-only text and a text that is not a regular
// file stay as they were, and no scratch file is left.
TEST_F(FormatterTest, TextThatCannotBeReplacedStaysAsItWas) {
  const std::string text = "aa   bb\r\n";
  Put("TEXT.TXT", text + std::string(5000, 'x'));
  bool formatted = true;
  {
    FileSizeLimit full(1000);
    formatted = FormatFile(Dir(), "TEXT.TXT", 20, 0, 'L');
  }
  EXPECT_FALSE(formatted);
  EXPECT_EQ(Get("TEXT.TXT"), text + std::string(5000, 'x'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"TEXT.TXT"});

  Put("NUR.TXT", text);
  fs::permissions(dir_ / "NUR.TXT", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(FormatFile(Dir(), "NUR.TXT", 20, 0, 'L'));
  EXPECT_EQ(Get("NUR.TXT"), text);

  ASSERT_EQ(mkfifo((dir_ / "ROHR.TXT").c_str(), 0644), 0);
  EXPECT_FALSE(FormatFile(Dir(), "ROHR.TXT", 20, 0, 'L'));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NUR.TXT", "ROHR.TXT", "TEXT.TXT"}));
}

// A linked text that is a symbolic link stays a link to its formatted
// target, which keeps its permissions.
TEST_F(FormatterTest, LinkedTextKeepsItsLinkAndPermissions) {
  fs::create_directory(dir_ / "texte");
  Put("texte/echt.txt", "aa   bb\r\n");
  fs::permissions(dir_ / "texte/echt.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("texte/echt.txt", dir_ / "KAP.TXT");
  EXPECT_TRUE(FormatFile(Dir(), "KAP.TXT", 20, 0, 'L'));
  EXPECT_TRUE(fs::is_symlink(dir_ / "KAP.TXT"));
  EXPECT_EQ(Get("texte/echt.txt"), "aa bb\r\n");
  EXPECT_EQ(fs::status(dir_ / "texte/echt.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A planted work.$$$, even one linked to a file outside, is never written:
// the scratch file is always a new one. A text of that name is a text.
TEST_F(FormatterTest, PlantedWorkFileIsNeverWrittenThrough) {
  Put("aussen.txt", "fremd");
  fs::create_symlink(dir_ / "aussen.txt", dir_ / "work.$$$");
  Put("KAP.TXT", "aa   bb\r\n");
  EXPECT_TRUE(FormatFile(Dir(), "KAP.TXT", 20, 0, 'L'));
  EXPECT_EQ(Get("KAP.TXT"), "aa bb\r\n");
  EXPECT_EQ(Get("aussen.txt"), "fremd");
  EXPECT_TRUE(fs::is_symlink(dir_ / "work.$$$"));
  Put("WORK.$$$", "aa   bb\r\n");
  EXPECT_TRUE(FormatFile(Dir(), "WORK.$$$", 20, 0, 'L'));
  EXPECT_EQ(Get("WORK.$$$"), "aa bb\r\n");
}

TEST_F(FormatterTest, RefusesNamesThatAreNotBare) {
  const std::string text = "aa   bb\r\n";
  fs::create_directory(dir_ / "sub");
  Put("sub/T.TXT", text);
  for (const char* name : {"sub/T.TXT", "sub\\T.TXT", "..", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FormatFile(Dir(), name, 20, 0, 'L'));
  }
  EXPECT_EQ(Get("sub/T.TXT"), text);
}

TEST_F(FormatterTest, ReplacesFileFoundWithOtherCase) {
  Put("kap1.txt", "aa   bb\r\n");
  std::string dosDir = Dir();
  dosDir.back() = '\\';
  EXPECT_TRUE(FormatFile(dosDir, "KAP1.TXT", 20, 0, 'L'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"kap1.txt"});
  EXPECT_EQ(Get("kap1.txt"), "aa bb\r\n");
}

}  // namespace
