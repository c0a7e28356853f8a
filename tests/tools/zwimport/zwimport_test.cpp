#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <string>
#include <vector>

#include "common/convert/heading_numbers.h"
#include "common/convert/opml_marks.h"
#include "common/host/cp437.h"
#include "common/host/heap.h"
#include "common/project/text_kind.h"
#include "common/project/topic_record.h"
#include "tests/support/test_project.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/opml_in.h"
#include "tools/zwimport/parser_memory.h"
#include "tools/zwimport/project_out.h"

namespace {

namespace fs = std::filesystem;
using testproject::ReadBytes;
using testproject::RunProgram;
using testproject::WriteBytes;
using zwimport::ImportedOutline;
using zwimport::ImportedTopic;
using Lines = std::vector<std::string>;

ImportedOutline ReadMarkdown(std::string source, std::string_view preamble,
                             const zwimport::MarkdownLimits& limits = {}) {
  ImportedOutline outline;
  EXPECT_EQ(zwimport::ReadMarkdown(std::move(source), preamble, outline, limits).status,
            zwimport::ReadResult::Status::Read);
  return outline;
}

// Level and heading of every topic, one string each: "2 Titel".
std::vector<std::string> Shape(const ImportedOutline& outline) {
  // An empty heading leaves just the level and a blank, as in "1 ".
  std::vector<std::string> shape;
  for (const ImportedTopic& t : outline.topics) {
    shape.push_back(std::to_string(t.level) + " " + t.heading);
  }
  return shape;
}

// Every topic's text, "-" for none.
std::vector<std::string> Texts(const ImportedOutline& outline) {
  std::vector<std::string> texts;
  for (const ImportedTopic& t : outline.topics) {
    texts.push_back(t.hasText ? std::string(outline.Text(t)) : "-");
  }
  return texts;
}

TEST(ZwImportMarkdown, HeadingsMakeTheTree) {
  const ImportedOutline read = ReadMarkdown(
      "Vorspann mit *Betonung*.\n"
      "\n"
      "# Eins *mit* `Code` ##\n"
      "\n"
      "```sh\n"
      "# kein Kapitel\n"
      "```\n"
      "### Sprung \\#\n"
      "Setext  \n"
      "  zweizeilig\n"
      "---------------\n"
      "> # im Zitat\n"
      "#### 1.1.1 Tiefer\n"
      "###### 1.1.1.1.1.1.1 Sieben\n"
      "## 1.1\n"
      "Text\n"
      "#\n",
      "README");
  EXPECT_EQ(Shape(read),
            Lines({"1 README", "1 Eins *mit* `Code`", "2 Sprung \\#", "2 Setext zweizeilig",
                   "3 1.1.1 Tiefer", "4 1.1.1.1.1.1.1 Sieben", "2 1.1", "1 "}));
  EXPECT_EQ(Texts(read), Lines({"Vorspann mit *Betonung*.", "```sh\n# kein Kapitel\n```", "-",
                                "> # im Zitat", "-", "-", "Text", "-"}));
  EXPECT_EQ(read.kind, TextKind::Markdown);
  EXPECT_FALSE(read.numberedHeadings);
  // Only texts of flowing paragraphs are for filling.
  std::vector<bool> fill;
  for (const ImportedTopic& t : read.topics) fill.push_back(t.fill);
  EXPECT_EQ(fill, std::vector<bool>({true, false, false, false, false, false, true, false}));
  EXPECT_FALSE(ReadMarkdown("# T\n\nA\n\nHart  \nB\n", "").topics[0].fill);

  // What zwexport numbered: its mark goes, and deep numbered headings keep
  // their depth.
  const ImportedOutline deep =
      ReadMarkdown(std::string(kNumberedMarkdownMark) +
                       "\n\n# 1 A\n## 1.1 B\n### 1.1.1 C\n#### 1.1.1.1 D\n##### 1.1.1.1.1 E\n"
                       "###### 1.1.1.1.1.1 F\n###### 1.1.1.1.1.1.1 G\n###### 1.1.1.1.1.1.1.1 H\n"
                       "###### 1.1.1.1.1.1.2 I\n# 2 J\n",
                   "");
  std::vector<int> levels;
  for (const ImportedTopic& t : deep.topics) levels.push_back(t.level);
  EXPECT_EQ(levels, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 7, 1}));
  EXPECT_TRUE(deep.numberedHeadings);
  // So does the mark behind a byte order mark, as Windows editors save it.
  const ImportedOutline saved =
      ReadMarkdown("\xEF\xBB\xBF" + std::string(kNumberedMarkdownMark) + "\r\n\r\n# 1 A\r\n", "");
  EXPECT_TRUE(saved.numberedHeadings);
  EXPECT_EQ(Shape(saved), Lines({"1 1 A"}));
}

// The text under a heading is the Markdown as written, whatever it holds;
// only the blank lines around it go.
TEST(ZwImportMarkdown, TextsKeepTheirMarkdown) {
  const std::string_view constructs[] = {
      "Absatz mit *Betonung*, **stark**, `Code`, [Link](https://example.org \"Titel\"),\n"
      "<https://example.org>, ![Bild](bild.png), &amp; &copy; \\* und <b>roh</b>.\n"
      "Harter Umbruch  \nund mit Backslash\\\nEnde",
      "```c\nint main() {\n\n  return 0;  \n}\n```",
      "    eingerückt\n\n    mit Leerzeile",
      "- eng\n- Liste\n  - tief\n\n1. weit\n\n3) andere",
      "> Zitat\nfaul weiter\n> > innen",
      "| a | b |\n|---|---|\n| 1 | 2 |",
      "<div class=\"x\">\n\n*roh*\n\n</div>\n<!-- Kommentar -->",
      "[ref]: https://example.org\n\nSiehe [ref].\n\n***\n\n---",
      "Setext im Code?\n\n    ===\n\n~~~\n# auch nicht\n~~~",
      "\tTab\nZeile mit Tab\tdarin",
  };
  for (const std::string_view construct : constructs) {
    const ImportedOutline read =
        ReadMarkdown("# Vorher\n\n\n" + std::string(construct) + "\n\n\n# Nachher\n", "");
    ASSERT_EQ(Shape(read), Lines({"1 Vorher", "1 Nachher"})) << construct;
    EXPECT_EQ(read.Text(read.topics[0]), construct);
  }
  // An unclosed fence keeps its blank lines to the end of the document.
  const ImportedOutline open = ReadMarkdown("# T\n\n```\ncode\n\n\n", "");
  EXPECT_EQ(Texts(open), Lines({"```\ncode\n\n"}));
  // CR LF and CR line ends are kept as they were.
  const ImportedOutline ends = ReadMarkdown("# T\r\n\r\nA\r\nB\rC\r\n\r\n# U\r", "");
  EXPECT_EQ(Texts(ends), Lines({"A\r\nB\rC", "-"}));
}

// The document read in pieces down to a byte is the document read whole:
// a piece ends only behind a block that the next line cannot continue.
TEST(ZwImportMarkdown, PiecesReadAsTheWhole) {
  const std::string doc =
      "Vorspann\n\n# Eins\n\n```\n# kein Kapitel\n\n```\n"
      "Setext\nzweizeilig\n===\n- a\n\n  b\n- c\n> Zitat\nfaul\n\n"
      "    Code\n\n    weiter\n<div>\n# kein Kapitel\n\n</div>\n\n"
      "[x]: /u\n\n## Zwei\r\nText\r\n\r\n1. x\r2. y\r\r### Drei\n***\n---\nSetext2\n---\n"
      "\n\xEF\xBB\xBF# kein Kapitel (ein Zeichen davor)\n\nEnde\n";
  const ImportedOutline whole = ReadMarkdown(doc, "Vorwort");
  ASSERT_EQ(Shape(whole),
            Lines({"1 Vorwort", "1 Eins", "1 Setext zweizeilig", "2 Zwei", "3 Drei", "2 Setext2"}));
  // Each text is told as soon as it is final, in the order of the topics,
  // as the ranges of the document the outline gives.
  Lines withText;
  for (const std::string& text : Texts(whole)) {
    if (text != "-") withText.push_back(text);
  }
  for (std::size_t piece : {1u, 2u, 5u, 16u, 40u}) {
    ImportedOutline read;
    std::vector<std::string_view> told;
    ASSERT_EQ(zwimport::ReadMarkdown(doc, "Vorwort", read, {.pieceBytes = piece},
                                     [&](std::string_view text) { told.push_back(text); })
                  .status,
              zwimport::ReadResult::Status::Read);
    EXPECT_EQ(Shape(read), Shape(whole)) << piece;
    EXPECT_EQ(Texts(read), Texts(whole)) << piece;
    EXPECT_EQ(Lines(told.begin(), told.end()), withText) << piece;
    std::size_t t = 0;
    for (const ImportedTopic& topic : read.topics) {
      if (!topic.hasText) continue;
      ASSERT_LT(t, told.size()) << piece;
      EXPECT_EQ(told[t].data(), read.Text(topic).data()) << piece;
      EXPECT_EQ(told[t++].size(), topic.textSize) << piece;
    }
  }
}

// cmark's memory: blocks keep what was written into them however they
// grow or move, calloc'd ones are zero also where a freed block is taken
// again, and every byte counted goes when freed or when all is freed.
TEST(ZwImportMarkdown, ParserMemoryKeepsWhatIsWrittenAndCountsIt) {
  zwimport::CmarkMemory memory(1 << 20);
  cmark_mem* mem = memory.Table();
  auto* a = static_cast<char*>(mem->calloc(1, 10));
  EXPECT_EQ(std::count(a, a + 10, '\0'), 10);
  std::memset(a, 'a', 10);
  mem->free(a);
  auto* b = static_cast<char*>(mem->calloc(2, 5));  // the block freed, taken again
  EXPECT_EQ(std::count(b, b + 10, '\0'), 10);
  for (const std::size_t size : {20u, 40u, 1000u, 2048u, 3000u, 100000u, 500u, 17u}) {
    const std::size_t keep = std::min<std::size_t>(size, 17);
    std::memset(b, 'b', keep);
    b = static_cast<char*>(mem->realloc(b, size));  // in place, moved, large and back
    EXPECT_EQ(std::count(b, b + keep, 'b'), static_cast<long>(keep)) << size;
    std::memset(b, 'c', size);
    EXPECT_EQ(memory.InUse(), size);
  }
  void* other = mem->calloc(1, 64);
  EXPECT_EQ(memory.InUse(), 17u + 64u);
  mem->free(b);
  mem->free(other);
  EXPECT_EQ(memory.InUse(), 0u);
  for (int i = 0; i < 1000; ++i) mem->calloc(1, 100 + i % 3000);
  EXPECT_GT(memory.InUse(), 0u);
  memory.FreeAll();
  EXPECT_EQ(memory.InUse(), 0u);
}

// The parsers' trees stay within their memory: pieces shrink to fit, and
// a block that does not fit alone is refused with its line.
TEST(ZwImportMarkdown, TreesWithinTheirMemory) {
  std::string paragraphs = "# Absätze\n\n";
  for (int i = 0; i < 20000; ++i) paragraphs += "Ein *kurzer* Absatz mit `Code`.\n\n";
  const ImportedOutline read = ReadMarkdown(paragraphs, "", {.memory = 200 << 10});
  ASSERT_EQ(read.topics.size(), 1u);
  const std::string_view text = read.Text(read.topics[0]);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * 20000 - 2);

  std::string list = "Vorweg\n\n# Liste\n\n";
  for (int i = 0; i < 20000; ++i) list += "- Punkt *" + std::to_string(i) + "*\n";
  ImportedOutline outline;
  const zwimport::ReadResult result =
      zwimport::ReadMarkdown(list, "", outline, {.memory = 200 << 10});
  EXPECT_EQ(result.status, zwimport::ReadResult::Status::OutOfMemory);
  EXPECT_EQ(result.line, 5);

  // A paragraph of one long line: the pieces before it shrink to lines,
  // and the section that does not fit is refused (once, not halved
  // forever), from the block before the long line on.
  std::string line;
  for (int i = 0; i < 20000; ++i) line += "Wort ";
  const std::string longLine = "# Eins\n\nkurz\n\n" + line + "\n\n# Zwei\n";
  const zwimport::ReadResult refused =
      zwimport::ReadMarkdown(longLine, "", outline, {.memory = 200 << 10});
  EXPECT_EQ(refused.status, zwimport::ReadResult::Status::OutOfMemory);
  EXPECT_EQ(refused.line, 3);
  EXPECT_EQ(Shape(ReadMarkdown(longLine, "", {.memory = 4 << 20})), Lines({"1 Eins", "1 Zwei"}));
}

// As outliners write it: a head with a title, attributes of their own,
// notes with raw line ends and with references, outlines without a note.
TEST(ZwImportOpml, NestedOutlinesWithNotes) {
  ImportedOutline read;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- geschrieben von einem Outliner -->\n"
      "<opml version=\"2.0\">\n"
      "  <body>\n"
      "    <outline text=\"Eins &amp; zwei\" _note=\"erste Zeile&#10;zweite\">\n"
      "      <outline text=\"Kind\" _note=\"roh\r\numbrochen\n\n  Ende\"/>\n"
      "      <outline text=\"Leer\" _note=\"\"/>\n"
      "    </outline>\n"
      "    <outline _note=\"ohne Text\"><outline text=\"Enkel&#10;zwei Zeilen\"/></outline>\n"
      "  </body>\n"
      "</opml>\n";
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Shape(read), std::vector<std::string>(
                             {"1 Eins & zwei", "2 Kind", "2 Leer", "1 ", "2 Enkel zwei Zeilen"}));
  EXPECT_EQ(Texts(read),
            Lines({"erste Zeile\nzweite", "roh\numbrochen\n\n  Ende", "", "ohne Text", "-"}));
  EXPECT_TRUE(read.topics[2].hasText);
  EXPECT_FALSE(read.numberedHeadings);
  EXPECT_EQ(read.kind, TextKind::Plain);
  EXPECT_TRUE(read.notes.empty());

  // A reference to the character 0 would end the value there: it goes,
  // with a note, and the rest stays.
  doc = "<opml><body><outline text=\"Eins&#0;zwei\" _note=\"a&#x00;b&#X0;c&#10;d\"/></body></opml>";
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Shape(read), std::vector<std::string>({"1 Einszwei"}));
  EXPECT_EQ(Texts(read), Lines({"abc\nd"}));
  EXPECT_EQ(read.notes, Lines({"Hinweis: Das Zeichen &#0; (3-mal) wurde ausgelassen; ein Text kann "
                               "es nicht halten"}));

  const struct {
    std::string doc;
    zwimport::ReadResult::Status status;
    int line;
  } faults[] = {
      {"<opml>\n<body>\n<outline text=\"a\">\n</body>", zwimport::ReadResult::Status::Malformed, 4},
      {"<html><body/></html>", zwimport::ReadResult::Status::NoOutline, 0},
  };
  for (auto f : faults) {
    const zwimport::ReadResult result = zwimport::ReadOpml(f.doc, read);
    EXPECT_EQ(result.status, f.status) << f.doc;
    EXPECT_EQ(result.line, f.line) << f.doc;
  }
}

// What else an outline holds is kept in marks at the top of its text: the
// rest of a text too long for a heading (cut at a word), its other
// attributes, the head with the first outline.
TEST(ZwImportOpml, MarksKeepEverythingElse) {
  const std::string words = "Wort " + std::string(150, 'w') + " Ende & weiter";
  std::string doc =
      "<opml version=\"2.0\"><head><title>Plan &amp; Ziel</title>"
      "<dateCreated>Mon, 1 Jan 2024</dateCreated></head><body>"
      "<outline type=\"rss\" text=\"Wort " +
      std::string(150, 'w') +
      " Ende &amp; weiter\" xmlUrl=\"https://x.org/f?a=1&amp;b=2\"/>"
      "<outline text=\"Leer\" created=\"heute\" _note=\"\"/>"
      "<outline text=\"Mark\" _note=\"#opml ist Text\"/>"
      "<outline text=\"Ohne\" title=\"\xCE\xB2 und \xE2\x82\xAC \"/>"
      "</body></opml>";
  ImportedOutline read;
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Shape(read), Lines({"1 " + words.substr(0, 160), "1 Leer", "1 Mark", "1 Ohne"}));
  EXPECT_EQ(Texts(read),
            Lines({"#opml text= &amp; weiter\n#opml type=rss\n"
                   "#opml xmlUrl=https://x.org/f?a=1&amp;b=2\n#opml-head title=Plan &amp; Ziel\n"
                   "#opml-head dateCreated=Mon, 1 Jan 2024",
                   "#opml created=heute\n#opml _note=", "#opml\n#opml ist Text",
                   "#opml title=&#946; und &#8364;&#32;"}));

  // A prefixed attribute takes along the declaration of its prefix that an
  // enclosing element made, unless the outline makes its own.
  doc =
      "<opml version=\"2.0\" xmlns:zw=\"urn:zw\"><head/><body>"
      "<outline text=\"A\"><outline text=\"B\" zw:farbe=\"rot\" zw:form=\"rund\"/></outline>"
      "<outline text=\"C\" zw:x=\"1\" xmlns:zw=\"urn:eigen\" xml:lang=\"de\"/>"
      "</body></opml>";
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Texts(read),
            Lines({"-", "#opml xmlns:zw=urn:zw\n#opml zw:farbe=rot\n#opml zw:form=rund",
                   "#opml zw:x=1\n#opml xmlns:zw=urn:eigen\n#opml xml:lang=de"}));

  // The reader of the marks gives it all back.
  OpmlMarkReader marks;
  for (const char* line :
       {"#opml text= Ende &amp; weiter", "#opml xmlUrl=https://x.org/", "#opml+f?a=1&amp;b=2",
        "#opml-head title=Plan", "#opml _note=", "#opml", "#opml ist Text"}) {
    marks.Take(line);
  }
  EXPECT_EQ(marks.TextRest(), " Ende & weiter");
  ASSERT_EQ(marks.Attributes().size(), 1u);
  EXPECT_EQ(marks.Attributes()[0].value, "https://x.org/f?a=1&b=2");
  ASSERT_EQ(marks.Head().size(), 1u);
  EXPECT_TRUE(marks.EmptyNote());
  EXPECT_FALSE(marks.Take("#opml x=y"));  // ended by "#opml"

  // A long value goes on in lines of its own, none longer than a DOS line.
  std::string out;
  AppendOpmlMark(out, "url", std::string(300, 'u') + " ");
  EXPECT_EQ(out,
            "#opml url=" + std::string(245, 'u') + "\n#opml+" + std::string(55, 'u') + "&#32;\n");
}

TEST(ZwImportNames, EightThreeNamesAndLines) {
  const struct {
    std::string_view heading, base;
  } bases[] = {
      {"Vorwort", "VORWORT"},
      {"Die K\x94nigin", "KOENIGIN"},
      {"Das Bienenjahr", "BIENENJA"},
      {"Die", "DIE"},
      {"\x9A"
       "ber Gr\x94\xE1"
       "e",
       "UEBERGRO"},
      {"Caf\x82 & Cr\x88me", "CAFECREM"},
      {"1.2 Teil", "12TEIL"},
      {"*** !!!", "TEXT"},
      {"", "TEXT"},
  };
  for (const auto& b : bases) EXPECT_EQ(DosBaseName(b.heading), b.base) << b.heading;

  FileNamePicker picker({"vorwort.txt", "ANHANG.TXT"});
  EXPECT_EQ(picker.Pick("Vorwort"), "VORWORT1.TXT");
  EXPECT_EQ(picker.Pick("Vorwort"), "VORWORT2.TXT");
  EXPECT_EQ(picker.Pick("Arbeiterinnen"), "ARBEITER.TXT");
  for (int i = 1; i <= 9; ++i) picker.Pick("Arbeiterinnen");
  EXPECT_EQ(picker.Pick("Arbeiterinnen"), "ARBEIT10.TXT");
  // Bases whose numbered names meet: each passes over what the other took.
  EXPECT_EQ(picker.Pick("Kapitel 1"), "KAPITEL1.TXT");
  EXPECT_EQ(picker.Pick("Kapitel 12"), "KAPITEL2.TXT");
  EXPECT_EQ(picker.Pick("Kapitel 2"), "KAPITEL3.TXT");
  EXPECT_EQ(picker.Pick("Kapitel 13"), "KAPITEL4.TXT");
  EXPECT_EQ(picker.Pick("Kapitel 3"), "KAPITEL5.TXT");

  const std::string word(100, 'w');
  const struct {
    std::string line, dos;
  } lines[] = {
      {"", "\r\n"},
      {std::string(255, 'x'), std::string(255, 'x') + "\r\n"},
      {word + " " + word + " " + word, word + " " + word + "\r\n" + word + "\r\n"},
      {std::string(255, 'a') + " b", std::string(255, 'a') + "\r\nb\r\n"},
      {std::string(600, 'z'), std::string(255, 'z') + "\r\n" + std::string(255, 'z') + "\r\n" +
                                  std::string(90, 'z') + "\r\n"},
  };
  for (const auto& l : lines) {
    std::string out;
    zwimport::AppendDosLine(out, l.line);
    EXPECT_EQ(out, l.dos) << l.line.size();
  }

  std::string heading = std::string(155, 'h') + "  Wortende";
  EXPECT_TRUE(zwimport::CutHeading(heading));
  EXPECT_EQ(heading, std::string(155, 'h'));
  heading = std::string(170, 'h');
  EXPECT_TRUE(zwimport::CutHeading(heading));
  EXPECT_EQ(heading, std::string(160, 'h'));
  heading = "kurz";
  EXPECT_FALSE(zwimport::CutHeading(heading));
}

class ZwImportTest : public ::testing::Test {
 protected:
  fs::path dir;
  // The folder to return to; it must be read before the current folder changes.
  fs::path home;

  void SetUp() override {
    char pattern[] = "/tmp/zw_zwimport_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    home = fs::current_path();
    fs::current_path(dir);
    ResetHeap();
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }

  // Takes the whole argument text, so a test can also leave an argument out.
  std::string Import(const std::string& args, int expectStatus = 0) {
    std::string out;
    EXPECT_EQ(RunProgram(dir, "zwimport", args, out), expectStatus) << out;
    return out;
  }
};

// A Markdown document becomes a Markdown project of DOS texts in CP437:
// numbers stay part of headings that zwexport did not number, long
// headings are cut with a note, long lines broken where the paragraph goes
// on, and only texts of flowing paragraphs are marked for formatting.
TEST_F(ZwImportTest, ProjectOfDosTexts) {
  std::string longHeading = "Kapitel";
  for (int i = 0; i < 40; ++i) longHeading += " langes";
  std::string longLine;
  for (int i = 0; i < 60; ++i) longLine += "Wort - ";
  longLine += "Ende  ";
  WriteBytes(dir / "quelle.md",
             "# 1 Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x80\x9E"
             "an\xE2\x80\x9C alle\n\n"
             "Zeile mit \xE2\x82\xAC, \xC2\xA7 und \xE2\x94\x80\xE2\x96\x88\n" +
                 std::string(300, 'x') + "\n" + longLine + "\n\n## 1.1\n\n# 2 " + longHeading +
                 "\n");
  const std::string out = Import("quelle.md NEU");
  const std::string cut = "2 " + longHeading.substr(0, 7 + 21 * 7);  // whole words, at most 160
  EXPECT_NE(out.find("Hinweis: \x9A"
                     "berschrift gek\x81rzt: " +
                     cut + "\n"),
            std::string::npos)
      << out;
  const std::vector<testproject::Stored> project = testproject::ReadProject(dir, "NEU");
  ASSERT_EQ(project.size(), 3u);
  EXPECT_EQ(project[0].level, 1);
  EXPECT_EQ(project[0].heading,
            "1 Gr\x81\xE1"
            "e \"an\" alle");
  EXPECT_EQ(project[0].file, "1GRUESSE.TXT");
  // The line of words breaks before a word (the blanks at the break go,
  // none is left to make a hard break); the hard break at the end stays.
  const std::size_t at = longLine.rfind(" Wort", 255);
  EXPECT_EQ(project[0].text, "Zeile mit EUR, \x15 und \xC4\xDB\r\n" + std::string(255, 'x') +
                                 "\r\n" + std::string(45, 'x') + "\r\n" + longLine.substr(0, at) +
                                 "\r\n" + longLine.substr(at + 1) + "\r\n");
  const TopicRecord fresh = NewTopicRecord("");
  EXPECT_EQ(std::memcmp(&project[0].record.editColumn, &fresh.editColumn, 8), 0);
  EXPECT_EQ(project[0].record.alignment, 'L');
  EXPECT_EQ(project[0].record.format, 1);  // flowing paragraphs alone
  EXPECT_EQ(project[1].level, 2);
  EXPECT_EQ(project[1].heading, "1.1");  // never made empty
  EXPECT_EQ(project[1].file, "");
  EXPECT_EQ(project[2].heading, cut);
  EXPECT_EQ(ReadTextKind((dir / "NEU").string()), TextKind::Markdown);

  // Not UTF-8: read as Windows-1252, and said so.
  WriteBytes(dir / "alt.md",
             "# Gr\xFC\xDF"
             "e\n\n\x84Zitat\x93 \x80\n");
  EXPECT_NE(Import("alt.md ALT").find("Hinweis: alt.md ist kein UTF-8; als Windows-1252 gelesen"),
            std::string::npos);
  const std::vector<testproject::Stored> old = testproject::ReadProject(dir, "ALT");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].heading,
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(old[0].text, "\"Zitat\" EUR\r\n");

  // UTF-16 behind its byte order mark (as Windows editors save "Unicode"):
  // read as such, its headings making the tree.
  std::string wide = "\xFF\xFE";
  for (const char c : std::string_view("# Gr\xFC\xDF"
                                       "e\r\n\r\nText \x80\r\n## Zwei\n")) {
    const char16_t unit = c == '\x80' ? u'\u20AC' : static_cast<uint8_t>(c);
    wide += static_cast<char>(unit & 0xFF);
    wide += static_cast<char>(unit >> 8);
  }
  WriteBytes(dir / "breit.md", wide);
  EXPECT_EQ(Import("breit.md BREIT").find("Hinweis"), std::string::npos);
  const std::vector<testproject::Stored> breit = testproject::ReadProject(dir, "BREIT");
  ASSERT_EQ(breit.size(), 2u);
  EXPECT_EQ(breit[0].heading,
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(breit[0].text, "Text EUR\r\n");
  EXPECT_EQ(breit[1].heading, "Zwei");
}

// Refused with a message and status 1, the folder left as it was: a project
// of that name, an unreadable or unknown source, a bad name, and a text name
// taken between planning and placing.
TEST_F(ZwImportTest, RefusalsLeaveTheFolderAsItWas) {
  WriteBytes(dir / "q.md", "# Vorwort\n\nText\n\n# Anhang\n\nMehr\n");
  WriteBytes(dir / "alt.tib", "");
  const auto before = testproject::Folder(dir);
  EXPECT_NE(Import("q.md ALT", 1).find("Fehler: Das Projekt ALT gibt es hier schon"),
            std::string::npos);
  EXPECT_NE(Import("fehlt.md NEU", 1).find("Fehler: fehlt.md konnte nicht gelesen werden"),
            std::string::npos);
  EXPECT_NE(Import("q.doc NEU", 1).find("Fehler: Unbekanntes Format"), std::string::npos);
  EXPECT_NE(Import("q.md ZU_LANGER", 1).find("Unzul\x84ssiger Projekt-Name"), std::string::npos);
  EXPECT_NE(Import("q.md", 1).find("Aufruf: ZWIMPORT Quell-Datei Projekt-Name"), std::string::npos);
  WriteBytes(dir / "kaputt.opml", "<opml><body><outline></body></opml>");
  EXPECT_NE(Import("kaputt.opml NEU", 1).find("keine g\x81ltige OPML-Datei (Zeile 1)"),
            std::string::npos);
  fs::remove(dir / "kaputt.opml");
  // Too large, told by its size before a byte is read (the file is sparse).
  WriteBytes(dir / "riesig.md", "");
  fs::resize_file(dir / "riesig.md", (256u << 20) + 1);
  EXPECT_NE(Import("riesig.md NEU", 1)
                .find("Fehler: riesig.md ist zu gro\xE1 (h\x94"
                      "chstens 256 MB)"),
            std::string::npos);
  fs::remove(dir / "riesig.md");
  // A block whose tree does not fit into the heap budget.
  std::string list = "# Liste\n\n";
  for (int i = 0; i < 5000; ++i) list += "- Punkt " + std::to_string(i) + "\n";
  WriteBytes(dir / "liste.md", list);
  setenv("ZWEIG_HEAP", "100K", 1);
  const std::string out = Import("liste.md NEU", 1);
  unsetenv("ZWEIG_HEAP");
  EXPECT_NE(out.find("Fehler: Der verf\x81gbare Speicher reicht nicht, um liste.md zu lesen (der "
                     "Abschnitt ab Zeile 3); mehr Speicher gibt ZWEIG_HEAP"),
            std::string::npos)
      << out;
  fs::remove(dir / "liste.md");
  EXPECT_EQ(testproject::Folder(dir), before);

  const std::string source = ReadBytes(dir / "q.md");
  const ImportedOutline outline = ReadMarkdown(source, "");
  zwimport::ProjectBuilder builder;
  ASSERT_EQ(builder.Plan(outline, "neu"), zwimport::ProjectBuilder::Outcome::Done);
  ASSERT_EQ(builder.FileNames(), Lines({"VORWORT.TXT", "ANHANG.TXT"}));
  WriteBytes(dir / "anhang.txt", "von anderswo");
  EXPECT_EQ(builder.Write(false), zwimport::ProjectBuilder::Outcome::FileClash);
  EXPECT_EQ(builder.FailedFile(), "ANHANG.TXT");
  auto withClash = before;
  withClash.emplace_back("anhang.txt", "von anderswo");
  std::sort(withClash.begin(), withClash.end());
  EXPECT_EQ(testproject::Folder(dir), withClash);

  // A clash found only when the second file moves into place: the first
  // one goes again.
  fs::remove(dir / "anhang.txt");
  fs::create_symlink("nirgends", dir / "ANHANG.TXT");
  EXPECT_EQ(builder.Write(false), zwimport::ProjectBuilder::Outcome::FileClash);
  EXPECT_EQ(builder.FailedFile(), "ANHANG.TXT");
  fs::remove(dir / "ANHANG.TXT");
  EXPECT_EQ(testproject::Folder(dir), before);
}

// Whatever is at a name, a dangling link, a folder or a pipe, takes it:
// the texts go under other names and everything there stays.
TEST_F(ZwImportTest, NamesAroundWhatIsInTheWay) {
  WriteBytes(dir / "q.md", "# Vorwort\n\nText\n\n# Anhang\n\nMehr\n\n# Dank\n\nEnde\n");
  fs::create_symlink("nirgends", dir / "VORWORT.TXT");
  fs::create_directory(dir / "anhang.txt");
  ASSERT_EQ(mkfifo((dir / "Dank.txt").c_str(), 0600), 0);
  const auto before = testproject::Folder(dir);
  Import("q.md NEU");
  const std::vector<testproject::Stored> project = testproject::ReadProject(dir, "NEU");
  ASSERT_EQ(project.size(), 3u);
  EXPECT_EQ(project[0].file, "VORWORT1.TXT");
  EXPECT_EQ(project[1].file, "ANHANG1.TXT");
  EXPECT_EQ(project[2].file, "DANK1.TXT");
  EXPECT_EQ(project[2].text, "Ende\r\n");
  EXPECT_EQ(fs::read_symlink(dir / "VORWORT.TXT"), "nirgends");
  auto after = testproject::Folder(dir);
  std::erase_if(after, [](const auto& entry) {
    return entry.first.starts_with("NEU.") || entry.first.ends_with("1.TXT");
  });
  EXPECT_EQ(after, before);
}

// Names on the command line are UTF-8: the source Grüße.md names the first
// topic, the project märz is made as MÄRZ.TRE, exported again under a UTF-8
// name, and a project an earlier build named in CP437 bytes is not passed
// over although no list shows it.
TEST_F(ZwImportTest, NamesWithUmlautsOnTheCommandLine) {
  WriteBytes(dir / "Grüße.md", "Vorweg\n\n# Äpfel\n\nText\n");
  Import("Grüße.md märz");
  const std::vector<testproject::Stored> project = testproject::ReadProject(dir, "MÄRZ");
  ASSERT_EQ(project.size(), 2u);
  // The file name without its extension becomes the heading of the text before the first heading.
  // It is converted to CP437 and keeps its case.
  EXPECT_EQ(project[0].heading,
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(project[1].heading,
            "\x8E"
            "pfel");

  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwexport", "märz Übersicht.md", out), 0) << out;
  // The leading text is chapter 1, so the first real heading is exported as chapter 2.
  EXPECT_NE(ReadBytes(dir / "Übersicht.md").find("# 2 Äpfel"), std::string::npos);

  // The new name holds the single CP437 byte of the small umlaut, which is not valid UTF-8. The
  // import below must recognise it as märz all the same.
  fs::rename(dir / "MÄRZ.TRE", dir / "M\x84RZ.TRE");
  fs::rename(dir / "MÄRZ.TIN", dir / "M\x84RZ.TIN");
  const auto before = testproject::Folder(dir);
  EXPECT_NE(Import("Grüße.md märz", 1).find("gibt es hier schon"), std::string::npos);
  EXPECT_EQ(testproject::Folder(dir), before);
}

// zwexport P a && zwimport a Q && zwexport Q b gives b = a: through OPML
// Q's texts are P's; through Markdown Q is a Markdown project whose texts
// are a's Markdown as written.
class ZwRoundTripTest : public ZwImportTest {
 protected:
  void RoundTrip(const std::string& project, const std::string& extension) {
    SCOPED_TRACE(extension);
    const fs::path other = dir / ("q" + extension.substr(1));
    fs::create_directory(other);
    std::string out;
    ASSERT_EQ(RunProgram(dir, "zwexport", project + " a" + extension, out), 0) << out;
    ASSERT_EQ(RunProgram(other, "zwimport", "../a" + extension + " Q", out), 0) << out;
    ASSERT_EQ(RunProgram(other, "zwexport", "Q ../b" + extension, out), 0) << out;
    const std::string a = ReadBytes(dir / ("a" + extension));
    const bool opml = extension == ".opml";
    EXPECT_EQ(ReadBytes(dir / ("b" + extension)), a);
    EXPECT_EQ(ReadTextKind((other / "Q").string()), opml ? TextKind::Plain : TextKind::Markdown);
    const auto p = testproject::ReadProject(dir, project);
    const auto q = testproject::ReadProject(other, "Q");
    ASSERT_EQ(p.size(), q.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(q[i].level, p[i].level) << i;
      EXPECT_EQ(q[i].record.alignment, 'L') << i;
      if (opml) {
        EXPECT_EQ(q[i].record.format, 0) << i;
        EXPECT_EQ(q[i].heading, p[i].heading) << i;
        EXPECT_EQ(q[i].text, p[i].text) << i;
      } else {
        std::string text;
        AppendCp437TextUtf8(text, q[i].text);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        EXPECT_NE(a.find("\n\n" + text), std::string::npos) << i << " " << text;
      }
    }
  }
};

// Everything of an outline as outliners and feed readers write it (a head,
// attributes of their own, texts of 500 characters, notes that look like
// marks) comes back out of the project as it went in.
TEST_F(ZwRoundTripTest, OpmlKeepsEverything) {
  fs::copy_file(ZW_SOURCE_DIR "/tests/tools/zwimport/fixtures/foreign.opml", dir / "a.opml");
  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwimport", "a.opml Q", out), 0) << out;
  ASSERT_EQ(RunProgram(dir, "zwexport", "Q b.opml", out), 0) << out;
  // xmllint tells namespace faults on its error output only.
  EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "b.opml").string() + "' 2>'" +
                         (dir / "lint.txt").string() + "'")
                            .c_str()),
            0);
  EXPECT_EQ(ReadBytes(dir / "lint.txt"), "");
  // Each element as a line: its depth, its name, its attributes in name
  // order, its text.
  const auto elements = [](const fs::path& path) {
    pugi::xml_document document;
    EXPECT_TRUE(
        document.load_file(path.c_str(), pugi::parse_default & ~pugi::parse_wconv_attribute));
    std::vector<std::string> lines;
    std::vector<std::pair<pugi::xml_node, int>> stack = {{document.child("opml"), 0}};
    while (!stack.empty()) {
      const auto [node, depth] = stack.back();
      stack.pop_back();
      std::map<std::string, std::string> attributes;
      for (const pugi::xml_attribute& a : node.attributes()) attributes[a.name()] = a.value();
      std::string line = std::to_string(depth) + " " + node.name();
      for (const auto& [name, value] : attributes) line += " " + name + "=[" + value + "]";
      lines.push_back(line + " " + node.child_value());
      std::vector<pugi::xml_node> children;
      for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element) children.push_back(child);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, depth + 1});
    }
    return lines;
  };
  EXPECT_EQ(elements(dir / "b.opml"), elements(dir / "a.opml"));
}

// Markdown of every construct, imported and exported again, renders as it
// did (the headings aside, which gain their numbers).
TEST_F(ZwRoundTripTest, MarkdownKeepsEveryConstruct) {
  fs::copy_file(ZW_SOURCE_DIR "/tests/tools/zwimport/fixtures/constructs.md", dir / "a.md");
  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwimport", "a.md Q", out), 0) << out;
  ASSERT_EQ(RunProgram(dir, "zwexport", "Q b.md", out), 0) << out;
  const auto html = [this](const std::string& name) {
    const fs::path page = dir / (name + ".html");
    EXPECT_EQ(
        std::system(
            ("cmark --unsafe '" + (dir / name).string() + "' >'" + page.string() + "'").c_str()),
        0);
    return ReadBytes(page);
  };
  static const std::regex kNumber("<h([1-6])>[0-9.]+ ");
  EXPECT_EQ(std::regex_replace(html("b.md"), kNumber, "<h$1>"), html("a.md"));
}

// The dashes that CP437 lacks are kept as the hyphens from which the
// exports' typography makes them again.
TEST_F(ZwRoundTripTest, DashesComeBackOut) {
  WriteBytes(dir / "a.md",
             "# Eins\n\nSeiten 3\u2013"
             "5 \u2014 und so fort.\n");
  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwimport", "a.md Q", out), 0) << out;
  EXPECT_EQ(testproject::ReadProject(dir, "Q").at(0).text, "Seiten 3--5 --- und so fort.\r\n");
  ASSERT_EQ(RunProgram(dir, "zwexport", "Q b.html", out), 0) << out;
  EXPECT_NE(ReadBytes(dir / "b.html")
                .find("Seiten 3\u2013"
                      "5 \u2014 und so fort."),
            std::string::npos);
}

TEST_F(ZwRoundTripTest, ExampleProject) {
  for (const auto& e : fs::directory_iterator(ZW_SOURCE_DIR "/examples")) {
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  RoundTrip("IMKEREI", ".md");
  RoundTrip("IMKEREI", ".opml");
}

TEST_F(ZwRoundTripTest, DeepLevelsEmptyTextsMarkupHeadings) {
  // The headings are chosen to be misread. The third sits at chapter 1.1.1 and its text begins
  // with the same number; the last is chapter 2 and begins with "2". Only the number the exporter
  // added may be removed. Levels 7 and 8 exceed Markdown's six, one heading is empty, one ends in
  // #, one has blanks at both ends. Two topics share A.TXT, so the texts are compared and not the
  // file names.
  testproject::WriteProject((dir / "TIEF").string(),
                            {
                                {1, "*Stern* & <Tag> # [x] `c` \\ |", "A.TXT"},
                                {2, " Blank davor, danach ", "LEER.TXT"},
                                {3, "1.1.1 sieht aus wie eine Nummer", ""},
                                {4, "Ende #", "NUR.TXT"},
                                {5, "", "E.TXT"},
                                {6, "Sechs", ""},
                                {7, "Sieben \x84\xC4\xDB", "G.TXT"},
                                {8, "Acht", ""},
                                {7, "Wieder sieben", ""},
                                {1, "2 Zwei", "A.TXT"},
                            });
  // Nearly every line would be markup if it were not escaped: heading, list, quote, underline,
  // fence, tag. The umlaut typed directly is two UTF-8 bytes here and passes as two CP437
  // characters. The double and the final empty lines show the difference between the two formats.
  WriteBytes(dir / "A.TXT",
             "# kein Titel\r\n- kein Punkt\r\n1. keine Liste\r\n    eingerückt\r\n\tTab\r\n"
             "Ende  \r\n\r\n\r\n> kein Zitat\r\n===\r\n```\r\n<b>&amp;</b> *x* _y_ \\\r\n"
             "\xDA\xC4\xBF \x84\x94\x81\xE1 \x10\r\n\r\n");
  WriteBytes(dir / "LEER.TXT", "");
  // Only empty lines: OPML keeps them, Markdown gives back an empty text.
  WriteBytes(dir / "NUR.TXT", "\r\n\r\n");
  // A line of one blank must not become an empty line, and 255 characters are the longest line
  // that is not broken.
  WriteBytes(dir / "E.TXT", " \r\n" + std::string(255, 'x') + "\r\n");
  WriteBytes(dir / "G.TXT", "tief\r\n");
  RoundTrip("TIEF", ".md");
  RoundTrip("TIEF", ".opml");
}

}  // namespace
