// zwexport of a project with Markdown texts, and of the line breaks of
// plain texts that keep their lines.
#include <cmark.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/convert/heading_numbers.h"
#include "common/host/cp437.h"
#include "common/project/text_kind.h"
#include "tests/support/test_project.h"
#include "tools/zwexport/open_blocks.h"

namespace {

namespace fs = std::filesystem;
using testproject::ReadBytes;
using testproject::RunProgram;
using testproject::WriteBytes;

// A text of every construct; the second topic's text leaves a fence open.
constexpr char kConstructs[] =
    "Ein \"Absatz\" mit *Betonung*, __stark__ -- und `\"Code\" -- ...`, [Verweis](http://x.de "
    "\"Titel\"), <http://auto.de>, ![Bild](b.png) und [b\x94se](javascript:alert(1)).\n"
    "Harter  \nUmbruch.\n\n"
    "- Punkt *eins*\n- Punkt zwei\n  1. innen\n  2. [innen](#a)\n\n"
    "    einger\x81"
    "ckt\n\n"
    "```c\nint x = \"a\" -- 1;\n```\n\n"
    "| a | b |\n|---|:-:|\n| *1* | 2 -- 3 |\n\n"
    "<div class=\"roh\"><em>roh</em></div>\n\n"
    "> Zitat \"hier\"...\n> - mit _Liste_\n\n"
    "***\n\n"
    "1) eins\n2) zwei\n";
constexpr char kOpenFence[] = "Noch ein Text.\n\n~~~~\noffen\n";

class MarkdownExportTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    char pattern[] = "/tmp/zw_mdexport_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    testproject::WriteProject((dir / "BUCH").string(), {
                                                           {1, "Erstes", "A.TXT", false},
                                                           {2, "Zweites", "B.TXT", false},
                                                       });
    WriteBytes(dir / "A.TXT", kConstructs);
    WriteBytes(dir / "B.TXT", kOpenFence);
    ASSERT_TRUE(WriteTextKind((dir / "BUCH").string(), TextKind::Markdown));
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Export(const std::string& args) {
    std::string out;
    EXPECT_EQ(RunProgram(dir, "zwexport", "BUCH " + args, out), 0) << out;
    const std::string output = args.substr(args.rfind(' ') + 1);
    const std::string bytes = ReadBytes(dir / output);
    fs::remove(dir / output);
    return bytes;
  }
  // The page as a reader that did not make it sees it.
  void ExpectWellFormed(const std::string& html) {
    WriteBytes(dir / "lint.html", html);
    EXPECT_EQ(std::system(("xmllint --html --noout '" + (dir / "lint.html").string() + "' 2>'" +
                           (dir / "lint.txt").string() + "'")
                              .c_str()),
              0);
    EXPECT_EQ(ReadBytes(dir / "lint.txt"), "");
  }
};

// A CP437 text as the exports write it: each line's glyphs, LF between.
std::string Glyphs(const std::string& cp437) {
  std::string utf8;
  std::size_t from = 0;
  for (std::size_t at; (at = cp437.find('\n', from)) != std::string::npos; from = at + 1) {
    utf8 += Cp437GlyphsToUtf8(cp437.substr(from, at - from)) + "\n";
  }
  return utf8 + Cp437GlyphsToUtf8(cp437.substr(from));
}

std::string CmarkHtml(const std::string& markdown, int options = CMARK_OPT_DEFAULT) {
  char* html = cmark_markdown_to_html(markdown.data(), markdown.size(), options);
  std::string out = html;
  free(html);
  return out;
}

std::size_t Count(const std::string& html, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(html.begin(), html.end(), re), std::sregex_iterator()));
}

// The texts of the page, behind the table of contents.
std::string Body(const std::string& page) {
  const std::size_t at = page.find("<h1 id=\"k1\"");
  return at == std::string::npos ? std::string() : page.substr(at);
}

TEST_F(MarkdownExportTest, MarkdownAndTextKeepTheTextsAsWritten) {
  const std::string a = Glyphs(kConstructs);
  EXPECT_EQ(Export("buch.md"), std::string(kNumberedMarkdownMark) + "\n\n# 1 Erstes\n\n" + a +
                                   "\n## 1.1 Zweites\n\n" + kOpenFence + "~~~~\n");
  EXPECT_EQ(Export("buch.txt"), "Erstes\n\n" + a + "\nZweites\n\n" + kOpenFence + "\n");
  // The Markdown written renders as the texts do, each under its heading.
  EXPECT_EQ(CmarkHtml(Export("buch.md")), "<h1>1 Erstes</h1>\n" + CmarkHtml(a) +
                                              "<h2>1.1 Zweites</h2>\n" + CmarkHtml(kOpenFence));
}

TEST_F(MarkdownExportTest, HtmlRendersTheTexts) {
  const std::string page = Export("buch.html");
  ExpectWellFormed(page);
  const std::string body = Body(page);
  // As many list items, code blocks, links and emphases as cmark's own
  // rendering of the texts; the table is one preformatted block more.
  const std::string own = CmarkHtml(Glyphs(kConstructs)) + CmarkHtml(kOpenFence);
  for (const char* element : {"<li>", "<a ", "<em>", "<strong>", "<blockquote>", "<ol", "<hr"}) {
    EXPECT_EQ(Count(body, element), Count(own, element)) << element;
  }
  EXPECT_EQ(Count(body, "<pre"), Count(own, "<pre") + 1);
  for (const char* piece :
       {"<p>Ein „Absatz“ mit <em>Betonung</em>, <strong>stark</strong> – und "
        "<code>&quot;Code&quot; -- ...</code>, <a href=\"http://x.de\" title=\"Titel\">",
        "<a href=\"\">böse</a>", "Harter<br />\nUmbruch.",
        "<pre><code class=\"language-c\">int x = &quot;a&quot; -- 1;\n</code></pre>",
        "<pre class=\"tabelle\">\n| a | b |\n|---|:-:|\n| <em>1</em> | 2 -- 3 |\n</pre>",
        "<!-- raw HTML omitted -->", "<p>Zitat „hier“…</p>",
        "<h2 id=\"k2\"><span class=\"nr\">1.1</span> Zweites</h2>\n<p>Noch ein Text.</p>\n"
        "<pre><code>offen\n</code></pre>"}) {
    EXPECT_NE(body.find(piece), std::string::npos) << piece;
  }

  // Asked for: raw HTML and every link; no typography.
  const std::string raw = Body(Export("--mit-html --ohne-typografie buch.html"));
  for (const char* piece :
       {"<div class=\"roh\"><em>roh</em></div>", "<a href=\"javascript:alert(1)\">",
        "<p>Ein &quot;Absatz&quot;", " -- und ", "<p>Zitat &quot;hier&quot;...</p>"}) {
    EXPECT_NE(raw.find(piece), std::string::npos) << piece;
  }
  std::string out;
  EXPECT_EQ(RunProgram(dir, "zwexport", "BUCH buch.html --typografie", out), 1);
  EXPECT_NE(out.find("Aufruf: ZWEXPORT"), std::string::npos);
}

// A Markdown project's headings are Markdown too: rendered in the page, and
// in the contents without their links (the entry is a link itself).
TEST_F(MarkdownExportTest, HtmlRendersTheHeadingsMarkdown) {
  testproject::WriteProject((dir / "BUCH").string(),
                            {{1, "Ein *\"betontes\"* [Kapitel](http://k.de)", "A.TXT", false}});
  const std::string page = Export("buch.html");
  ExpectWellFormed(page);
  EXPECT_NE(page.find("<h1 id=\"k1\"><span class=\"nr\">1</span> Ein <em>„betontes“</em> "
                      "<a href=\"http://k.de\">Kapitel</a></h1>"),
            std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#k1\"><span class=\"nr\">1</span> Ein <em>„betontes“</em> "
                      "Kapitel</a>"),
            std::string::npos);
}

// A document of every construct, imported by zwimport into a Markdown
// project and exported to HTML: the same list items, code blocks, links and
// emphases as cmark's own rendering of the document (headings aside, and
// one preformatted block more for the table). References defined in the
// last chapter resolve in the first.
TEST_F(MarkdownExportTest, AnImportedDocumentRendersAsCmarkRendersIt) {
  const std::string document =
      "Vorwort mit *Betonung* und [Verweis][fern].\n\n"
      "# Erstes\n\n" +
      Glyphs(kConstructs) +
      "\nEin [Verweis][fern], ein [zweiter][mehrzeilig] und [keiner][kaputt].\n\n"
      "    [kaputt]: http://code.de\n\n"
      "## Zweites\n\n" +
      kOpenFence +
      "~~~~\n\n"
      "# Drittes\n\n"
      "Text.\n\n"
      "[fern]: http://fern.de \"Fern\"\n"
      "[mehrzeilig]:\n  http://zwei.de\n  'Titel'\n"
      "[kaputt]:\n\n";
  WriteBytes(dir / "quelle.md", document);
  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwimport", "quelle.md NEU", out), 0) << out;
  ASSERT_EQ(ReadTextKind((dir / "NEU").string()), TextKind::Markdown);
  ASSERT_EQ(RunProgram(dir, "zwexport", "NEU neu.html", out), 0) << out;
  const std::string page = ReadBytes(dir / "neu.html");
  ExpectWellFormed(page);
  const std::string body = Body(page);
  const std::string own = CmarkHtml(document);
  for (const char* element :
       {"<li>", "<a ", "<em>", "<strong>", "<code>", "<blockquote>", "<ol", "<hr", "<img"}) {
    EXPECT_EQ(Count(body, element), Count(own, element)) << element;
  }
  EXPECT_EQ(Count(body, "<pre"), Count(own, "<pre") + 1);
  EXPECT_NE(body.find("<a href=\"http://zwei.de\" title=\"Titel\">zweiter</a>"), std::string::npos);
  EXPECT_NE(body.find("[keiner][kaputt]"), std::string::npos);
}

// What a Markdown text leaves open at its end, and the line that closes it.
TEST(OpenBlocksTest, BlocksLeftOpenAreClosed) {
  const struct {
    std::vector<std::string> lines;
    const char* closing;
  } cases[] = {
      {{"```c", "code"}, "```"},
      {{"~~~~", "~~~", "code"}, "~~~~"},
      {{"```", "x", "```"}, ""},
      {{"``` `a` ```"}, ""},  // a code span, no fence
      {{"   ```", "    ```"}, "```"},
      {{"<!-- Kommentar", "weiter"}, "-->"},
      {{"<!-- zu -->", "Text"}, ""},
      {{"<SCRIPT>", "x"}, "</script>"},
      {{"<pre class=x>", "</PRE>"}, ""},
      {{"<?php", "echo"}, "?>"},
      {{"<!DOCTYPE html"}, ">"},
      {{"<![CDATA[", "x"}, "]]>"},
      {{"<div>", "x"}, ""},     // ends at a blank line
      {{"    <!--", "x"}, ""},  // indented code
      {{"```", "<!--", "```"}, ""},
  };
  for (const auto& c : cases) {
    OpenBlocks blocks;
    for (const std::string& line : c.lines) blocks.Line(line);
    EXPECT_EQ(blocks.Closing(), c.closing) << c.lines.front();
  }
}

// A plain text whose format flag is off keeps its line breaks in every
// writer; one with the flag on flows as before. Typography goes to HTML.
TEST(PlainExportTest, TextsThatKeepTheirLinesKeepTheirBreaks) {
  char pattern[] = "/tmp/zw_plainexport_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  testproject::WriteProject((dir / "P").string(),
                            {{1, "Gedicht", "G.TXT", false}, {1, "Prosa", "F.TXT", true}});
  const std::string poem = "\"Rosen\" sind rot,\r\nVeilchen *blau*\\\r\n\r\nEnde\r\n";
  WriteBytes(dir / "G.TXT", poem);
  WriteBytes(dir / "F.TXT", poem);
  std::string out;
  for (const char* name : {"p.md", "p.html", "p.txt"}) {
    ASSERT_EQ(RunProgram(dir, "zwexport", std::string("P ") + name, out), 0) << out;
  }
  const std::string md = ReadBytes(dir / "p.md");
  EXPECT_NE(md.find("\"Rosen\" sind rot,\\\nVeilchen \\*blau\\*\\\\\n\nEnde\n\n# 2"),
            std::string::npos)
      << md;
  EXPECT_NE(CmarkHtml(md).find("<p>&quot;Rosen&quot; sind rot,<br />\nVeilchen *blau*\\</p>\n"
                               "<p>Ende</p>\n<h1>2 Prosa</h1>\n<p>&quot;Rosen&quot; sind rot,\n"
                               "Veilchen *blau*\\</p>"),
            std::string::npos)
      << CmarkHtml(md);
  const std::string html = ReadBytes(dir / "p.html");
  EXPECT_NE(html.find("<p>„Rosen“ sind rot,<br>\nVeilchen *blau*\\</p>"), std::string::npos);
  EXPECT_NE(html.find("<p>„Rosen“ sind rot,\nVeilchen *blau*\\</p>"), std::string::npos);
  EXPECT_NE(ReadBytes(dir / "p.txt").find("\"Rosen\" sind rot,\nVeilchen *blau*\\\n\nEnde\n"),
            std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
