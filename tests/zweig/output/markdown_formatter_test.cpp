// Formatting Markdown texts: paragraphs are filled, list items with a
// hanging indent, and every other block keeps its lines byte for byte.
#include "zweig/output/markdown_formatter.h"

#include <cmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/project/text_kind.h"
#include "tests/zweig/output/project_fixture.h"
#include "zweig/output/formatter.h"
#include "zweig/output/global_format.h"

namespace {

// Checks the Markdown formatter with one text made of every block in kBlocks. Text joins the
// blocks with the wanted line end, Split cuts a text back into lines, and the formatted lines are
// judged in two ways: ExpectBlocksKept looks at the lines themselves, while Html compares what
// cmark renders before and after. The first test calls FormatMarkdownLines directly at several
// widths and alignments. The second goes through GlobalFormat and files, where the text kind
// stored with the project decides which formatter's result is expected.
struct Block {
  const char* lines;  // CP437, "\n" between lines
  bool filled;        // a paragraph or list that the formatter fills
};

// One text with every kind of block, blank lines between them.
const Block kBlocks[] = {
    {"# \x9A"
     "berschrift mit einem langen Titel, der bleibt",
     false},
    {"Ein langer Absatz mit vielen Worten, der auf die Breite gebracht wird, mit `Code  mit  "
     "Blanks` und\n5 - 3 = 2 sowie einer Zahl 2021. und # Zeichen, > Pfeil, <i a=\"1  2\">x</i>\n"
     "und = Gleichheit, * Stern, --- Strich und ``` Zaun.",
     true},
    {"- Ein Punkt einer Liste, der lang genug ist, um umbrochen zu werden, mit Worten.\n"
     "- Zweiter Punkt\n  mit Fortsetzung, die auch lang ist und weitergeht.\n"
     "  1. Verschachtelt, eine Nummer mit einem langen Text, der umbricht.",
     true},
    {"> Ein Zitat, das lang ist und nicht umbrochen werden darf, bleibt Zeile f\x81r Zeile.\n"
     "> zweite Zeile",
     false},
    {"    einger\x81"
     "ckter Code, der lang ist und bleibt, wie er ist, Zeile um Zeile",
     false},
    {"```\nein Zaun  mit   Blanks, der viel zu lang ist f\x81r jede Breite hier\n```", false},
    {"| Spalte eins | Spalte zwei |\n|---|:---:|\n| eine lange Zelle mit Text | 2 |", false},
    {"<div class=\"kasten\">\nHTML-Block mit einer Zeile, die lang ist und bleibt\n</div>", false},
    {"Gedicht mit hartem Umbruch  \nzweite Zeile des Gedichts, die lang ist und bleibt\\\nEnde",
     false},
    {"[verweis]: http://example.org/ein/langer/pfad \"Titel\"", false},
    {"Setext-\xDC"
     "berschrift\n===",
     false},
    {"***", false},
    {"1) Nummer eins mit einem Text, der lang genug ist, dass er umbricht.\n\n"
     "   Zweiter Absatz des Punktes, ebenfalls lang genug zum Umbrechen.\n\n"
     "       Code im Punkt, lang genug, bleibt aber so",
     true},
};

// Every block ends with lineEnd, and another one before each block but the first makes the blank
// line between them.
std::string Text(const char* lineEnd) {
  std::string text;
  for (const Block& b : kBlocks) {
    if (!text.empty()) text += lineEnd;
    std::string lines = b.lines;
    // The two steps together move at past the inserted line end. For "\r\n" that is 0 + 2, so its
    // own \n is not found and replaced again; for "\n" it is 1 - 2 + 2 = 1, where the unsigned
    // wrap cancels out.
    for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 2) {
      lines.replace(at, 1, lineEnd);
      at += std::string_view(lineEnd).size() - 2;
    }
    text += lines + lineEnd;
  }
  return text;
}

// Blank lines stay as empty strings, but a line end at the very end adds none: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Split(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
    lines.push_back(text.substr(from, at - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Renders the lines with cmark and reduces each run of white space to one blank, so a line break
// moved by filling makes no difference. Spacing lost inside a code block would not show here
// either; ExpectBlocksKept covers that.
std::string Html(const std::vector<std::string>& lines) {
  std::string utf8;
  // cmark reads UTF-8, while the texts are CP437.
  for (const std::string& line : lines) utf8 += Cp437GlyphsToUtf8(line) + "\n";
  char* html = cmark_markdown_to_html(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT);
  std::string out;
  bool space = false;
  for (const char* p = html; *p != '\0'; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      space = true;
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += *p;
  }
  // The buffer comes from cmark's allocator and belongs to the caller.
  std::free(html);
  return out;
}

// Every block that is not filled stands in the text as it was, its lines
// together; the filled ones keep their words and fit the width.
void ExpectBlocksKept(const std::vector<std::string>& in, const std::vector<std::string>& out,
                      int width) {
  std::string joined;
  for (const std::string& line : out) joined += line + "\n";
  for (const Block& b : kBlocks) {
    if (!b.filled) {
      // The added line end stops the block's last line from matching as the mere beginning of a
      // longer line.
      EXPECT_NE(joined.find(std::string(b.lines) + "\n"), std::string::npos) << b.lines;
    }
  }
  for (const std::string& line : out) {
    // Lines already in the input are exempt from the width, since a kept block may be wider than
    // it, as the heading is at 24.
    if (std::find(in.begin(), in.end(), line) == in.end()) {
      EXPECT_LE(static_cast<int>(line.size()), width) << line;
    }
  }
}

TEST(MarkdownFormatterTest, FillsParagraphsAndListsAndKeepsEveryOtherBlock) {
  const std::vector<std::string> lines = Split(Text("\n"), "\n");
  for (int width : {24, 40, 63}) {
    for (char alignment : {'L', 'B', 'R'}) {
      // Names the failing combination, for example "24L".
      SCOPED_TRACE(std::to_string(width) + alignment);
      const auto out = FormatMarkdownLines(lines, static_cast<uint8_t>(width), alignment);
      ASSERT_TRUE(out.has_value());
      ExpectBlocksKept(lines, *out, width);
      EXPECT_EQ(Html(*out), Html(lines)) << "the text says what it said";
      // Formatting again changes nothing.
      EXPECT_EQ(FormatMarkdownLines(*out, static_cast<uint8_t>(width), alignment), *out);
    }
  }
  // One result is spelled out in full. "- Ein Punkt einer Liste," is exactly 24 characters and
  // still fits; continuation lines are indented by the marker's width, 2 for "- " and 5 for the
  // nested "  1. ".
  const auto narrow = FormatMarkdownLines(lines, 24, 'L');
  ASSERT_TRUE(narrow.has_value());
  const auto item = std::find(narrow->begin(), narrow->end(), "- Ein Punkt einer Liste,");
  // Ten lines have to be there from the item on, or the copy below would run past the end.
  ASSERT_LE(item + 10, narrow->end());
  const std::vector<std::string> list(item, item + 10);
  EXPECT_EQ(list,
            (std::vector<std::string>{
                "- Ein Punkt einer Liste,", "  der lang genug ist, um", "  umbrochen zu werden,",
                "  mit Worten.", "- Zweiter Punkt mit", "  Fortsetzung, die auch", "  lang ist und",
                "  weitergeht.", "  1. Verschachtelt, eine", "     Nummer mit einem"}));
}

class MarkdownProjectTest : public ProjectWalkTest {};

TEST_F(MarkdownProjectTest, GlobalFormattingKeepsTheBlocksOfMarkdownTextsOnly) {
  Options.textWidth = 30;
  Options.paragraphIndent = 6;
  Options.alignment.assign(1, 'B');
  Add(nullptr, "Eins", "A.TXT");
  Put("A.TXT", Text("\r\n"));
  // Linked to no topic, so GlobalFormat leaves it alone; it is formatted directly further down as
  // the model for the plain result.
  Put("PLAIN.TXT", Text("\r\n"));

  ASSERT_TRUE(WriteTextKind(Path("TEST"), TextKind::Markdown));
  bool stopped = true;
  stopped = !GlobalFormat();
  EXPECT_FALSE(stopped);
  const std::vector<std::string> out = Split(Get("A.TXT"), "\r\n");
  ExpectBlocksKept(Split(Text("\r\n"), "\r\n"), out, 30);
  EXPECT_EQ(out[2].substr(0, 6), "Ein la") << "no paragraph indent in Markdown";

  // The same text in a plain project is formatted as designed.
  ASSERT_TRUE(WriteTextKind(Path("TEST"), TextKind::Plain));
  // The first run has changed the file, so it starts again from the same text as PLAIN.TXT.
  Put("A.TXT", Text("\r\n"));
  stopped = !GlobalFormat();
  ASSERT_TRUE(FormatFile(Options.globalPath, "PLAIN.TXT", 30, 6, 'B'));
  EXPECT_EQ(Get("A.TXT"), Get("PLAIN.TXT"));

  // A kind that cannot be read formats nothing.
  std::filesystem::remove(Path("TEST.ZWT"));
  // A directory under this name exists but cannot be read as a file, which is a different case
  // from a missing one.
  std::filesystem::create_directory(Path("TEST.ZWT"));
  Put("A.TXT", Text("\r\n"));
  stopped = !GlobalFormat();
  EXPECT_TRUE(stopped);
  // The stop comes before any text is touched.
  EXPECT_EQ(Get("A.TXT"), Text("\r\n"));
}

}  // namespace
