/*
 * Checks the escaping of CP437 text for Markdown, HTML and XML on two levels. The first tests call
 * the escape functions directly and let cmark parse the Markdown again, so an expected string that
 * is itself wrong still shows up. The others run the built programs in a temporary folder owned by
 * the fixture and compare the files and messages they leave. Input has to be written before the
 * program runs, and an output name serves for one successful export per folder, because zwexport
 * refuses a file that exists.
 */
#include <cmark.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

#include "common/host/cp437.h"
#include "common/host/heap.h"
#include "tests/support/test_project.h"
#include "tools/zwexport/escape.h"

namespace {

namespace fs = std::filesystem;
using testproject::ReadBytes;
using testproject::RunProgram;
using testproject::WriteBytes;

// The views point into string literals and measure them up to the first NUL, so a case cannot
// carry a zero byte this way.
struct EscapeCase {
  std::string_view cp437, markdown, html;
};

// CP437 in, what each markup gets. Every Markdown line must read back as
// the line's glyphs: the text comes out as written.
const EscapeCase kEscapes[] = {
    {"*fett* _x_ `c` [a](b) <br> &amp; a|b ~~s~~ x\\",
     "\\*fett\\* \\_x\\_ \\`c\\` \\[a\\](b) \\<br> \\&amp; a\\|b \\~\\~s\\~\\~ x\\\\",
     "*fett* _x_ `c` [a](b) &lt;br&gt; &amp;amp; a|b ~~s~~ x\\"},
    {"# kein Titel", "\\# kein Titel", "# kein Titel"},
    {"> kein Zitat", "\\> kein Zitat", "&gt; kein Zitat"},
    {"- kein Punkt", "\\- kein Punkt", "- kein Punkt"},
    {"+ auch nicht", "\\+ auch nicht", "+ auch nicht"},
    {"===", "\\===", "==="},
    {"---", "\\---", "---"},
    {"1986. Jahr", "1986\\. Jahr", "1986. Jahr"},
    {"3) drei", "3\\) drei", "3) drei"},
    {"    einger\x81"
     "ckt",
     "&#32;   einger\xC3\xBC"
     "ckt",
     "    einger\xC3\xBC"
     "ckt"},
    {"\tTab", "&#9;Tab", "\tTab"},
    {"Ende  ", "Ende &#32;", "Ende  "},
    {" ", "&#32;", " "},
    {"C# und a > b, 1.5", "C# und a > b, 1.5", "C# und a &gt; b, 1.5"},
    {"\"Zitat\" 'so'", "\"Zitat\" 'so'", "&quot;Zitat&quot; 'so'"},
    {"\x84\x94\x81\xE1\x8E\x99\x9A", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84\xC3\x96\xC3\x9C",
     "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84\xC3\x96\xC3\x9C"},
    {"\xDA\xC4\xBF\xB3\xDB\xB0\xB1\xB2",
     "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82"
     "\xE2\x96\x88\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93",
     "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82\xE2\x96\x88\xE2\x96\x91\xE2\x96\x92"
     "\xE2\x96\x93"},
    {"\x10 \x15 \xFF", "\xE2\x96\xBA \xC2\xA7 \xC2\xA0", "\xE2\x96\xBA \xC2\xA7 \xC2\xA0"},
};

// The text of each top-level block as cmark reads it: its text runs, line
// breaks as "\n".
std::vector<std::string> BlockTexts(const std::string& markdown) {
  // One entry per top-level block: comparing with a vector of one string therefore also fails when
  // a line splits its paragraph. "# kein Titel" unescaped and doubled would give two headings and
  // so two entries.
  std::vector<std::string> texts;
  cmark_node* document = cmark_parse_document(markdown.data(), markdown.size(), 0);
  for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
       block = cmark_node_next(block)) {
    std::string text;
    cmark_iter* it = cmark_iter_new(block);
    // The iterator reports containers on entering and on leaving; the filter on ENTER keeps to one
    // visit per node.
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
      cmark_node* node = cmark_iter_get_node(it);
      if (ev != CMARK_EVENT_ENTER) continue;
      // Code and raw HTML have node types of their own and add nothing here, so markup that
      // slipped through unescaped shows as missing text. The literal belongs to the node, hence
      // the copy before the document is freed.
      if (cmark_node_get_type(node) == CMARK_NODE_TEXT) text += cmark_node_get_literal(node);
      // A hard break is another type and adds no "\n". "Ende  " written raw and followed by a
      // second line would become one, and the comparison would fail; "Ende &#32;" leaves a soft
      // break.
      if (cmark_node_get_type(node) == CMARK_NODE_SOFTBREAK) text += '\n';
    }
    cmark_iter_free(it);
    texts.push_back(text);
  }
  cmark_node_free(document);
  return texts;
}

TEST(ZwExportEscape, MarkdownAndHtmlComeOutAsWritten) {
  // Fresh strings for each case, since the functions append to what is already there.
  for (const EscapeCase& c : kEscapes) {
    std::string markdown, html;
    zwexport::AppendMarkdownLine(markdown, c.cp437);
    zwexport::AppendHtmlText(html, c.cp437);
    EXPECT_EQ(markdown, c.markdown) << c.cp437;
    EXPECT_EQ(html, c.html) << c.cp437;
    // A paragraph of the line, and of the line twice, reads back as written.
    const std::string doc = markdown + "\n" + markdown + "\n";
    // The second copy tests the line in the middle of a paragraph, where other rules hold. A raw
    // "===" is plain text at first, but below another line it turns that line into a heading and
    // vanishes. Leading blanks make a code block at the start and are stripped further down, so
    // the entity is needed in both places.
    const std::string glyphs = Cp437GlyphsToUtf8(c.cp437);
    EXPECT_EQ(BlockTexts(doc), std::vector<std::string>({glyphs + "\n" + glyphs})) << doc;
  }
}

TEST(ZwExportEscape, HeadingsAndAttributes) {
  // afterNumber tells whether a chapter number precedes the text. Behind a number a leading blank
  // is inside the heading and survives as it is; without one cmark would strip it, so it becomes
  // "&#32;". A blank at the end is stripped either way.
  const struct {
    std::string_view cp437;
    bool afterNumber;
    std::string_view markdown;
  } headings[] = {
      {"Frage #", true, "Frage \\#"},
      {"## *x* [y] <z> & `c`", true, "\\#\\# \\*x\\* \\[y\\] \\<z> \\& \\`c\\`"},
      {" Blank davor", false, "&#32;Blank davor"},
      {" Blank davor", true, " Blank davor"},
      {"Blank danach ", true, "Blank danach&#32;"},
  };
  for (const auto& h : headings) {
    std::string markdown;
    zwexport::AppendMarkdownHeading(markdown, h.cp437, h.afterNumber);
    EXPECT_EQ(markdown, h.markdown) << h.cp437;
    // Rebuilds the line around the escaped text. With "Frage #" left raw, "# 1 Frage #" would read
    // back as "1 Frage", because a closing run of # belongs to the heading's markup.
    const std::string doc = std::string(h.afterNumber ? "# 1 " : "# ") + markdown + "\n";
    EXPECT_EQ(BlockTexts(doc),
              std::vector<std::string>({(h.afterNumber ? "1 " : "") + Cp437GlyphsToUtf8(h.cp437)}));
  }
  // A raw tab in an attribute is normalised to a blank by an XML parser, so it has to be written
  // as "&#9;".
  std::string xml;
  zwexport::AppendXmlAttribute(xml, "a<b & \"c\"\td\x84");
  EXPECT_EQ(xml, "a&lt;b &amp; &quot;c&quot;&#9;d\xC3\xA4");
}

class ZwExportTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zw_zwexport_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ResetHeap();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A: verbatim text, new page; A1 below it without a file; B linked to a
  // file that is not there.
  void WriteSmallProject() {
    // The first number is the topic's level: 1, 2, 1 gives the chapters 1, 1.1 and 2 that the
    // expected outputs show.
    testproject::WriteProject((dir / "KLEIN").string(), {
                                                            {1, "A & <b>", "A.TXT", false, true},
                                                            {2, "A1", ""},
                                                            {1, "B", "FEHLT.TXT"},
                                                        });
    WriteBytes(dir / "A.TXT", "Zeile *eins*\r\n\r\n  zwei\r\n");
  }

  // Returns what the program printed, not the file it wrote; that stays in the folder for the test
  // to read. A wrong exit status is recorded, but the test goes on.
  std::string Export(const std::string& output, int expectStatus = 0) {
    std::string out;
    EXPECT_EQ(RunProgram(dir, "zwexport", "KLEIN " + output, out), expectStatus) << out;
    return out;
  }
};

TEST_F(ZwExportTest, EachFormatOfASmallProject) {
  WriteSmallProject();
  // A missing text file is a note and no failure: the status is 0 and B still gets its heading,
  // with nothing below it.
  const std::string printed = Export("k.md");
  EXPECT_NE(printed.find("Hinweis: Die Datei FEHLT.TXT fehlt"), std::string::npos) << printed;
  // The first line is a link reference definition, which renders as nothing. The CR LF of the text
  // comes out as LF, and the first of the two blanks before "zwei" becomes an entity so that the
  // indent survives.
  EXPECT_EQ(ReadBytes(dir / "k.md"),
            "[//]: # (ZWEIGWERK: Kapitelnummern)\n\n"
            "# 1 A \\& \\<b>\n\nZeile \\*eins\\*\n\n&#32; zwei\n\n## 1.1 A1\n\n# 2 B\n");

  // Levels become nesting, so A1 lies inside A's outline. Line breaks in the note are "&#10;"
  // since raw ones would be read as blanks; the break at the text's end is dropped.
  Export("k.opml");
  EXPECT_EQ(ReadBytes(dir / "k.opml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n"
            "  <head>\n  </head>\n  <body>\n"
            "    <outline text=\"A &amp; &lt;b&gt;\" _note=\"Zeile *eins*&#10;&#10;  zwei\">\n"
            "      <outline text=\"A1\"/>\n"
            "    </outline>\n"
            "    <outline text=\"B\"/>\n"
            "  </body>\n</opml>\n");

  // As the word-processor export, in UTF-8 with LF, headings without texts too.
  Export("k.txt");
  EXPECT_EQ(ReadBytes(dir / "k.txt"), "A & <b>\n\nZeile *eins*\n\n  zwei\n\nA1\n\nB\n\n\n\n");

  Export("k.html");
  // The ids k1 to k3 count the topics in order, independent of the chapter numbers: 1.1 is k2.
  // Indenting blanks are "&#160;" because HTML would collapse ordinary ones.
  const std::string html = ReadBytes(dir / "k.html");
  EXPECT_NE(html.find("<title>KLEIN</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1 id=\"k1\" class=\"neue-seite\"><span class=\"nr\">1</span> A &amp; "
                      "&lt;b&gt;</h1>\n<p>Zeile *eins*</p>\n<p>&#160;&#160;zwei</p>\n"
                      "<h2 id=\"k2\"><span class=\"nr\">1.1</span> A1</h2>\n"
                      "<h1 id=\"k3\"><span class=\"nr\">2</span> B</h1>\n</body>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<li><a href=\"#k2\"><span class=\"nr\">1.1</span> A1</a>"),
            std::string::npos);
}

// A heading is one line of the text export: its control bytes are glyphs.
TEST_F(ZwExportTest, TextExportKeepsAHeadingOnItsLine) {
  // The literal is cut after each hex escape because B and C are hex digits too: "\x0cB" would be
  // read as a single escape.
  testproject::WriteProject((dir / "KLEIN").string(), {{1,
                                                        "A\x0c"
                                                        "B\x1a"
                                                        "C\r",
                                                        ""}});
  Export("k.txt");
  EXPECT_EQ(ReadBytes(dir / "k.txt"), "A\u2640B\u2192C\u266a\n\n");
}

// The example as a browser gets it: well-formed HTML, one heading per topic,
// a contents entry leading to each, nothing fetched from elsewhere.
TEST_F(ZwExportTest, ExampleAsHtmlPage) {
  // Copied flat into the folder the program runs in. copy_file throws on anything but a regular
  // file, so a subfolder in examples would end the test here.
  for (const auto& e : fs::directory_iterator(ZW_SOURCE_DIR "/examples")) {
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwexport", "IMKEREI imkerei.html", out), 0) << out;
  ASSERT_EQ(std::system(("xmllint --html --noout '" + (dir / "imkerei.html").string() + "' 2>'" +
                         (dir / "lint.txt").string() + "'")
                            .c_str()),
            0);
  // Checked besides the exit status, so a message that comes with status 0 fails the test as well.
  EXPECT_EQ(ReadBytes(dir / "lint.txt"), "");
  const std::string html = ReadBytes(dir / "imkerei.html");
  // Counts two bytes of the .TIN file per topic: 16 bytes would mean 8 headings.
  const std::size_t topics = ReadBytes(dir / "IMKEREI.TIN").size() / 2;
  const std::regex heading("<h[1-6] id=\"(k[0-9]+)\"");
  std::size_t headings = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), heading);
       it != std::sregex_iterator(); ++it, ++headings) {
    // The closing quote belongs to the search, or a link to k10 would pass for one to k1.
    EXPECT_NE(html.find("href=\"#" + (*it)[1].str() + "\""), std::string::npos);
  }
  EXPECT_EQ(headings, topics);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"k3\"><span class=\"nr\">2.1</span> Die K\xC3\xB6nigin</h2>"),
            std::string::npos);
}

// Refused: an output that exists (in any case), a format without a writer,
// a project that cannot be loaded. Nothing in the folder changes.
TEST_F(ZwExportTest, RefusalsLeaveTheFolderAsItWas) {
  WriteSmallProject();
  WriteBytes(dir / "schon.MD", "alt");
  WriteBytes(dir / "HALB.TRE", "kein Baum");  // and no HALB.TIN
  // Taken once the prepared files are in place and compared after the last refusal, so a file left
  // by any of the calls in between is noticed.
  const auto before = testproject::Folder(dir);
  EXPECT_NE(Export("SCHON.md", 1).find("Fehler: Die Datei SCHON.md gibt es schon"),
            std::string::npos);
  EXPECT_NE(Export("k.doc", 1).find("Fehler: Unbekanntes Format"), std::string::npos);
  std::string out;
  for (const char* format : {"md", "docx"}) {
    EXPECT_EQ(RunProgram(dir, "zwexport", std::string("fehlt k.") + format, out), 1);
    EXPECT_NE(out.find("Fehler: Das Projekt gibt es hier nicht (FEHLT.TRE fehlt)"),
              std::string::npos)
        << out;
    // HALB has its .TRE file and so gets past the check that refuses "fehlt"; it fails later,
    // while loading.
    EXPECT_EQ(RunProgram(dir, "zwexport", std::string("HALB k.") + format, out), 1);
    EXPECT_NE(out.find("Fehler: Projekt konnte nicht korrekt geladen werden"), std::string::npos)
        << out;
  }
  EXPECT_EQ(RunProgram(dir, "zwexport", "KLEIN", out), 1);
  EXPECT_NE(out.find("Aufruf: ZWEXPORT [Projekt-Name] Ausgabe-Datei [Optionen]"),
            std::string::npos);
  EXPECT_EQ(testproject::Folder(dir), before);
}

// As a script reads them: the messages of zwexport and zwcopy through a
// pipe (standard error too) are UTF-8; ZWEIG_CP437 gives the CP437 bytes.
TEST_F(ZwExportTest, MessagesThroughAPipeAreUtf8UnlessCp437IsAskedFor) {
  WriteSmallProject();
  WriteBytes(dir / "k.md", "schon da");
  fs::create_directory(dir / "ziel");
  struct Case {
    const char* env;
    const char* command;
    std::string shows;
  };
  // Each message is expected once in UTF-8 and once in CP437, where \x81 is ü and \x9A is Ü. The
  // project is asked for in lower case and its text is reported as "ÜBUNG.TXT", so the umlaut has
  // to change case too.
  const Case cases[] = {
      {"", "zwexport KLEIN k.md 2>&1", "wird nicht \u00fcberschrieben"},
      {"ZWEIG_CP437=1", "zwexport KLEIN k.md 2>&1",
       "wird nicht \x81"
       "berschrieben"},
      {"", "zwcopy \u00fcbung ziel",
       "Kopiere Datei: \u00dc"
       "BUNG.TXT"},
      {"ZWEIG_CP437=1", "zwcopy \u00fcbung ziel",
       "Kopiere Datei: \x9A"
       "BUNG.TXT"},
  };
  testproject::WriteProject((dir / "\x9A"
                                   "BUNG")
                                .string(),
                            {{1, "Eins",
                              "\x9A"
                              "BUNG.TXT"}});
  WriteBytes(dir /
                 "\u00dc"
                 "BUNG.TXT",
             "Text");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.command);
    // Emptied for each case, so that the second zwcopy does not meet the files of the first.
    fs::remove_all(dir / "ziel");
    fs::create_directory(dir / "ziel");
    // An empty env leaves just a blank in the command. The built programs come first in PATH, and
    // /dev/null keeps a program that asks something from waiting. The pipeline's status is that of
    // cat, so the text alone is judged.
    const std::string line = "cd '" + dir.string() + "' && env " + c.env +
                             " PATH='" ZW_BIN_DIR "':\"$PATH\" " + c.command + " </dev/null | cat";
    std::FILE* pipe = popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Appends by length and reads to the end before pclose; the CP437 bytes arrive unchanged,
    // although they are not valid UTF-8.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      out.append(buffer, n);
    }
    pclose(pipe);
    EXPECT_NE(out.find(c.shows), std::string::npos) << out;
  }
  EXPECT_EQ(ReadBytes(dir / "k.md"), "schon da") << "the files keep their formats";
}

}  // namespace
