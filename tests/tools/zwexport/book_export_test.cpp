// The books zwexport writes, read back by programs that did not write them:
// pandoc (DOCX, ODT, EPUB to its JSON), poppler (the PDF's text, pages and
// outline), unzip and xmllint (every container and XML part).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/heap.h"
#include "common/project/tree_store.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_project.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testproject::ReadBytes;
using testproject::WriteBytes;

// Runs a shell command in dir; out gets standard output and error.
int Shell(const fs::path& dir, const std::string& command, std::string& out) {
  const fs::path log = dir.parent_path() / (dir.filename().string() + ".shell");
  const std::string line =
      "cd '" + dir.string() + "' && { " + command + " ; } </dev/null >'" + log.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  out = ReadBytes(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const fs::path& dir, const std::string& command) {
  std::string out;
  EXPECT_EQ(Shell(dir, command, out), 0) << command << "\n" << out;
  return out;
}

// Inline text as a reader would see it: runs of blanks as one, a line break
// as a new line.
void Stringify(const json& inlines, std::string& out) {
  for (const json& inline_ : inlines) {
    const std::string type = inline_["t"];
    if (type == "Str") {
      out += inline_["c"].get<std::string>();
    } else if (type == "Space" || type == "SoftBreak") {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else if (type == "LineBreak") {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    } else if (type == "Link" || type == "Span") {
      Stringify(inline_["c"][1], out);
    } else if (type == "Emph" || type == "Strong" || type == "Quoted") {
      Stringify(type == "Quoted" ? inline_["c"][1] : inline_["c"], out);
    } else if (type == "Code") {
      out += inline_["c"][1].get<std::string>();
    }
  }
}

// The blocks as lines: "H2 1.1 Heading", "P text" (nested blocks flattened).
void Outline(const json& blocks, std::vector<std::string>& lines) {
  for (const json& block : blocks) {
    const std::string type = block["t"];
    if (type == "Header") {
      std::string text;
      Stringify(block["c"][2], text);
      lines.push_back("H" + std::to_string(block["c"][0].get<int>()) + " " + text);
    } else if (type == "Para" || type == "Plain") {
      std::string text;
      Stringify(block["c"], text);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) lines.push_back("P " + text);
    } else if (type == "Div") {
      Outline(block["c"][1], lines);
    } else if (type == "BlockQuote") {
      Outline(block["c"], lines);
    }
  }
}

// The book's chapters as pandoc reads them, from the first chapter's
// heading on (title page and contents left out), and its metadata.
struct PandocBook {
  std::vector<std::string> lines;
  std::string title, author;
};

PandocBook ReadWithPandoc(const fs::path& dir, const std::string& format, const std::string& file,
                          const std::string& firstHeading) {
  const json doc = json::parse(Output(dir, "pandoc -f " + format + " -t json " + file));
  PandocBook book;
  std::vector<std::string> all;
  Outline(doc["blocks"], all);
  bool started = false;
  for (const std::string& line : all) {
    started = started || (line[0] == 'H' && line.find(" " + firstHeading) != std::string::npos);
    if (started) book.lines.push_back(line);
  }
  if (doc["meta"].contains("title")) Stringify(doc["meta"]["title"]["c"], book.title);
  if (doc["meta"].contains("author")) {
    const json& author = doc["meta"]["author"];
    Stringify(author["t"] == "MetaList" ? author["c"][0]["c"] : author["c"], book.author);
  }
  return book;
}

// Blocks with their markup, as lines: inline marks as _emphasis_, *strong*,
// `code` and [text](address); lists, quotes and tables by their shape.
std::string InlineShape(const json& inlines) {
  std::string out;
  for (const json& inline_ : inlines) {
    const std::string type = inline_["t"];
    if (type == "Str") {
      out += inline_["c"].get<std::string>();
    } else if (type == "Space" || type == "SoftBreak") {
      out += ' ';
    } else if (type == "LineBreak") {
      out += '\n';
    } else if (type == "Emph") {
      out += "_" + InlineShape(inline_["c"]) + "_";
    } else if (type == "Strong") {
      out += "*" + InlineShape(inline_["c"]) + "*";
    } else if (type == "Code") {
      out += "`" + inline_["c"][1].get<std::string>() + "`";
    } else if (type == "Link") {
      out +=
          "[" + InlineShape(inline_["c"][1]) + "](" + inline_["c"][2][0].get<std::string>() + ")";
    } else if (type == "Span") {
      out += InlineShape(inline_["c"][1]);
    }
  }
  return out;
}

void BlockShapes(const json& blocks, std::vector<std::string>& out, const std::string& prefix) {
  for (const json& block : blocks) {
    const std::string type = block["t"];
    const json c = block.contains("c") ? block["c"] : json();
    if (type == "Para" || type == "Plain") {
      out.push_back(prefix + "P " + InlineShape(c));
    } else if (type == "Header") {
      out.push_back(prefix + "H" + std::to_string(c[0].get<int>()) + " " + InlineShape(c[2]));
    } else if (type == "BulletList" || type == "OrderedList") {
      out.push_back(prefix + (type == "BulletList" ? std::string("UL")
                                                   : "OL" + std::to_string(c[0][0].get<int>())));
      for (const json& item : type == "BulletList" ? c : c[1])
        BlockShapes(item, out, prefix + "- ");
    } else if (type == "BlockQuote") {
      BlockShapes(c, out, prefix + "> ");
    } else if (type == "CodeBlock") {
      out.push_back(prefix + "CODE " + c[1].get<std::string>());
    } else if (type == "HorizontalRule") {
      out.push_back(prefix + "HR");
    } else if (type == "Div") {
      BlockShapes(c[1], out, prefix);
    } else if (type == "Table") {
      out.push_back(prefix + "TABLE");
      std::vector<json> rows;
      for (const json& row : c[3][1]) rows.push_back(row);
      for (const json& body : c[4]) {
        for (const json& row : body[3]) rows.push_back(row);
      }
      for (const json& row : rows) {
        std::string line = prefix + "|";
        for (const json& cell : row[1]) {
          std::vector<std::string> inner;
          BlockShapes(cell[4], inner, "");
          line += " " + (inner.empty() ? std::string() : inner[0].substr(2)) + " |";
        }
        out.push_back(line);
      }
    }
  }
}

constexpr char kLinkedPoem[] = "GEDICHT.TXT";

class BookExportTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    char pattern[] = "/tmp/zw_book_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ResetHeap();
    WriteFixture();
  }
  void TearDown() override { fs::remove_all(dir); }

  // One project for every format: joined and verbatim texts, a topic
  // without a file and one whose file is missing, a chapter on a new page
  // (its heading with a sign a page header could take for the page number),
  // levels down to 10, and text that markup or the typesetter could take
  // for their own.
  void WriteFixture() {
    std::vector<testproject::Topic> topics = {
        {1, "Vorwort \"Anfang\" & <Ende>", "VORWORT.TXT"},
        {2, "Unterkapitel", kLinkedPoem, false},
        {2, "Ohne Datei (leer)", ""},
        {1, "Neue Seite 100%", "NEU.TXT", true, true},
        {2, "Fehlt's", "FEHLT.TXT"},
    };
    for (int level = 3; level <= 10; ++level) {
      topics.push_back({level, "Tiefe " + std::to_string(level), ""});
    }
    testproject::WriteProject((dir / "BUCH").string(), topics);
    WriteBytes(dir / "VORWORT.TXT",
               "Erste  Zeile mit   Blanks\r\nund Fortsetzung.\r\n\r\n"
               "Zweiter Absatz: Gr\x81\xE1"
               "e, \x15 3 und \\Pfad.\r\n.so /etc/passwd\r\n'sp 5\r\n");
    WriteBytes(dir / kLinkedPoem,
               "Erste Zeile\r\n  einger\x81"
               "ckt\r\n\r\n" +
                   LongLine() + "\r\n");
    WriteBytes(dir / "NEU.TXT", "Text auf neuer Seite. \xDB\r\n");
  }

  int Export(const std::string& args, std::string& out) {
    return testproject::RunProgram(dir, "zwexport", args, out);
  }

  // A line of a text that keeps its lines, wider than any page.
  static std::string LongLine() {
    std::string line = "Zweite Strophe, breiter als die Seite:";
    for (int i = 0; i < 20; ++i) line += " und weiter";
    return line + " bis zum Schluss.";
  }

  // The chapters as every reader should find them; headings deeper than
  // the format's deepest level stay at it.
  static std::vector<std::string> ExpectedLines(int deepest) {
    std::vector<std::string> lines = {
        "H1 1 Vorwort \"Anfang\" & <Ende>",
        "P Erste Zeile mit Blanks und Fortsetzung.",
        "P Zweiter Absatz: Gr\xC3\xBC\xC3\x9F"
        "e, \xC2\xA7 3 und \\Pfad. .so /etc/passwd 'sp 5",
        "H2 1.1 Unterkapitel",
        "P Erste Zeile\neinger\xC3\xBC"
        "ckt",
        "P " + LongLine(),
        "H2 1.2 Ohne Datei (leer)",
        "H1 2 Neue Seite 100%",
        "P Text auf neuer Seite. \xE2\x96\x88",
        "H2 2.1 Fehlt's",
    };
    std::string number = "2.1";
    for (int level = 3; level <= 10; ++level) {
      number += ".1";
      lines.push_back("H" + std::to_string(std::min(level, deepest)) + " " + number + " Tiefe " +
                      std::to_string(level));
    }
    return lines;
  }
};

struct ContainerFormat {
  const char* extension;
  const char* pandocReader;
  int deepestHeading;
};

const ContainerFormat kContainerFormats[] = {
    {"docx", "docx", 9},
    {"odt", "odt", 9},
    {"epub", "epub", 6},
};

// DOCX, ODT and EPUB: a sound container whose every XML part is
// well-formed, and the chapters, numbers, levels, texts and metadata as
// pandoc reads them.
TEST_F(BookExportTest, ContainersReadBackByPandoc) {
  for (const ContainerFormat& format : kContainerFormats) {
    SCOPED_TRACE(format.extension);
    const std::string file = std::string("buch.") + format.extension;
    std::string out;
    ASSERT_EQ(Export("BUCH " + file +
                         " --autor 'Erika M\xC3\xBC"
                         "ller' --ohne-typografie",
                     out),
              0)
        << out;
    EXPECT_NE(out.find("Hinweis: Die Datei FEHLT.TXT fehlt"), std::string::npos) << out;
    Output(dir, "unzip -tq " + file);
    const std::string parts = Output(dir, "unzip -Z1 " + file);
    for (std::size_t at = 0, end; (end = parts.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string part = parts.substr(at, end - at);
      const std::string extension = part.substr(part.rfind('.') + 1);
      if (extension == "xml" || extension == "rels" || extension == "xhtml" || extension == "opf" ||
          extension == "ncx") {
        // unzip takes [ as the start of a pattern.
        std::string name;
        for (char c : part) name += c == '[' ? std::string("[[]") : std::string(1, c);
        Output(dir, "unzip -p " + file + " '" + name + "' | xmllint --noout -");
      }
    }
    const PandocBook book = ReadWithPandoc(dir, format.pandocReader, file, "1 Vorwort");
    EXPECT_EQ(book.lines, ExpectedLines(format.deepestHeading));
    // pandoc reads no metadata of ODF: xmllint reads meta.xml.
    auto odfMeta = [&](const char* name) {
      return Output(dir, "unzip -p " + file +
                             " meta.xml | xmllint --xpath 'string(//*[local-name()=\"" + name +
                             "\"])' - | tr -d '\\n'");
    };
    const bool odf = std::string_view(format.extension) == "odt";
    EXPECT_EQ(odf ? odfMeta("title") : book.title, "BUCH");
    EXPECT_EQ(odf ? odfMeta("creator") : book.author, "Erika M\xC3\xBCller");
  }
}

// ODF and EPUB want the mimetype as the first entry, stored, without extra
// fields, so that its bytes stand at a fixed place.
TEST_F(BookExportTest, MimetypeFirstAndStored) {
  const std::pair<const char*, std::string> cases[] = {
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"epub", "application/epub+zip"},
  };
  for (const auto& [extension, type] : cases) {
    const std::string file = std::string("m.") + extension;
    std::string out;
    ASSERT_EQ(Export("BUCH " + file, out), 0) << out;
    const std::string bytes = ReadBytes(dir / file);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(bytes.substr(8, 2), std::string("\0\0", 2)) << "stored";
    EXPECT_EQ(bytes.substr(28, 2), std::string("\0\0", 2)) << "no extra field";
    EXPECT_EQ(bytes.substr(30, 8 + type.size()), "mimetype" + type);
  }
}

// What a word processor needs to treat the book as its own: heading
// styles, a contents field it can update, the chapter in the page header,
// German as the language.
TEST_F(BookExportTest, WordProcessorStructures) {
  std::string out;
  ASSERT_EQ(Export("BUCH w.docx", out), 0) << out;
  ASSERT_EQ(Export("BUCH w.odt", out), 0) << out;
  const std::string document = Output(dir, "unzip -p w.docx word/document.xml");
  const std::string styles = Output(dir, "unzip -p w.docx word/styles.xml");
  EXPECT_NE(document.find("TOC \\o \"1-9\""), std::string::npos);
  EXPECT_NE(document.find("PAGEREF _Toc1 "), std::string::npos);
  EXPECT_NE(styles.find("<w:name w:val=\"heading 9\"/>"), std::string::npos);
  EXPECT_NE(styles.find("w:val=\"de-DE\""), std::string::npos);
  // Two chapters on new pages, two sections with their headers.
  EXPECT_NE(Output(dir, "unzip -p w.docx word/header2.xml").find("2 Neue Seite"),
            std::string::npos);
  EXPECT_NE(Output(dir, "unzip -p w.docx word/header1.xml").find("STYLEREF"), std::string::npos);

  const std::string content = Output(dir, "unzip -p w.odt content.xml");
  const std::string odfStyles = Output(dir, "unzip -p w.odt styles.xml");
  EXPECT_NE(content.find("<text:table-of-content "), std::string::npos);
  EXPECT_NE(content.find("text:reference-format=\"page\" text:ref-name=\"k1\""), std::string::npos);
  EXPECT_NE(odfStyles.find("<text:chapter text:display=\"name\" text:outline-level=\"1\""),
            std::string::npos);
  EXPECT_NE(odfStyles.find("fo:language=\"de\" fo:country=\"DE\""), std::string::npos);
}

// The PDF as a reader shows it: title page, contents with the pages the
// chapters are on, each chapter's page with the chapter in the header and
// the page number below, the new-page chapter on a page of its own, the
// outline, and the typesetter's own commands in a text kept as text.
TEST_F(BookExportTest, PdfReadBackByPoppler) {
  std::string out;
  ASSERT_EQ(Export("BUCH buch.pdf --autor 'Erika (M\xC3\xBC"
                   "ller' --ohne-typografie",
                   out),
            0)
      << out;
  // The block character of the last text is not in the PDF's font.
  EXPECT_NE(out.find("Hinweis: Diese Zeichen hat die Schrift des PDF nicht; sie fehlen dort: \xDB"),
            std::string::npos)
      << out;
  const std::string info = Output(dir, "pdfinfo buch.pdf");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +4\n"))) << info;
  EXPECT_NE(info.find("Author:          Erika (M\xC3\xBCller"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           BUCH"), std::string::npos) << info;

  auto page = [&](int n) {
    return Output(dir,
                  "pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " buch.pdf -");
  };
  const std::string title = page(1);
  EXPECT_NE(title.find("BUCH"), std::string::npos);
  EXPECT_NE(title.find("Erika (M\xC3\xBCller"), std::string::npos);
  const std::string contents = page(2);
  for (const char* entry : {"Inhaltsverzeichnis", "1 Vorwort", "1.2 Ohne Datei (leer)",
                            "2 Neue Seite", "2.1.1.1.1.1.1.1.1.1 Tiefe 10"}) {
    EXPECT_NE(contents.find(entry), std::string::npos) << entry << "\n" << contents;
  }
  EXPECT_TRUE(std::regex_search(contents, std::regex("Neue Seite 100%[ .]*2\n"))) << contents;
  EXPECT_TRUE(std::regex_search(contents, std::regex("Unterkapitel[ .]*1\n"))) << contents;

  const std::string first = page(3);
  const std::string second = page(4);
  // Header, heading, the texts in order, the page number at the foot.
  const std::vector<std::string> order = {
      "1 Vorwort \"Anfang\" & <Ende>\n",  // the header
      "1 Vorwort \"Anfang\" & <Ende>",    // the heading
      "Erste Zeile mit Blanks und Fortsetzung.",
      "\\Pfad. .so /etc/passwd 'sp 5",
      "1.1 Unterkapitel",
      "Erste Zeile\neinger\xC3\xBC"
      "ckt",
      "Zweite Strophe",
      "Schluss.",  // broken at the page's width, not run off it
      "1.2 Ohne Datei (leer)",
      "\n1\n",
  };
  std::size_t at = 0;
  for (const std::string& piece : order) {
    const std::size_t found = first.find(piece, at);
    EXPECT_NE(found, std::string::npos) << piece << "\n---\n" << first;
    if (found != std::string::npos) at = found + piece.size();
  }
  // The poem's stanzas stand apart: more room between them than between
  // its lines.
  const std::string words = Output(dir, "pdftotext -bbox -f 3 -l 3 buch.pdf -");
  std::vector<std::pair<std::string, double>> tops;
  const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  for (auto it = std::sregex_iterator(words.begin(), words.end(), word);
       it != std::sregex_iterator(); ++it) {
    tops.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
  }
  const auto indented = std::find_if(tops.begin() + 1, tops.end() - 1, [](const auto& w) {
    return w.first ==
           "einger\xC3\xBC"
           "ckt";
  });
  ASSERT_NE(indented, tops.end() - 1) << words;
  EXPECT_GT(indented[1].second - indented[0].second,
            1.3 * (indented[0].second - indented[-1].second))
      << indented[-1].first << " " << indented[1].first;
  EXPECT_EQ(first.find("root:"), std::string::npos);
  EXPECT_EQ(first.rfind("2 Neue Seite"), std::string::npos);
  EXPECT_EQ(second.rfind("2 Neue Seite 100%\n", 0), 0u) << second;  // the header
  EXPECT_NE(second.find("Text auf neuer Seite."), std::string::npos);

  const std::string outline = Output(dir, "pdftohtml -xml -i -stdout buch.pdf");
  const std::string expected =
      "<outline>\n<item page=\"3\">1 Vorwort &#34;Anfang&#34; &amp; &lt;Ende&gt;</item>\n"
      "<outline>\n<item page=\"3\">1.1 Unterkapitel</item>\n"
      "<item page=\"3\">1.2 Ohne Datei (leer)</item>\n</outline>\n"
      "<item page=\"4\">2 Neue Seite 100%</item>\n<outline>\n<item page=\"4\">2.1 Fehlt's</item>\n";
  EXPECT_NE(outline.find(expected), std::string::npos) << outline;
}

// The choices of the command line, each checked on the headings a reader
// finds (EPUB, whose reader shows every heading of the chapters).
TEST_F(BookExportTest, OptionsChooseWhatTheBookHolds) {
  const struct {
    const char* options;
    std::vector<std::string> headings;
    const char* title;
  } cases[] = {
      {"--teil 1 --ohne-typografie",
       {"H1 1 Vorwort \"Anfang\" & <Ende>", "H2 1.1 Unterkapitel", "H2 1.2 Ohne Datei (leer)"},
       "BUCH"},
      // German typography unless asked not to.
      {"--teil 1",
       {"H1 1 Vorwort \xE2\x80\x9E"
        "Anfang\xE2\x80\x9C & <Ende>"},
       "BUCH"},
      {"--ab 'neue seite 100%' --titel 'Zweiter \"Teil\"'",
       {"H1 2 Neue Seite 100%", "H2 2.1 Fehlt\xE2\x80\x99s", "H3 2.1.1 Tiefe 3"},
       "Zweiter \xE2\x80\x9ETeil\xE2\x80\x9C"},
      {"--teil 1.1 --ohne-nummern", {"H1 Unterkapitel"}, "BUCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove(dir / "o.epub");
    std::string out;
    ASSERT_EQ(Export(std::string("BUCH o.epub ") + c.options, out), 0) << out;
    const json doc = json::parse(Output(dir, "pandoc -f epub -t json o.epub"));
    std::vector<std::string> lines;
    Outline(doc["blocks"], lines);
    std::vector<std::string> headings;
    for (const std::string& line : lines) {
      if (line[0] == 'H' && line.find("Inhaltsverzeichnis") == std::string::npos &&
          headings.size() < c.headings.size()) {
        headings.push_back(line);
      }
    }
    EXPECT_EQ(headings, c.headings);
    std::string title;
    Stringify(doc["meta"]["title"]["c"], title);
    EXPECT_EQ(title, c.title);
  }
  // Without contents: no contents page in the reading order.
  std::string out;
  ASSERT_EQ(Export("BUCH k.epub --ohne-inhalt", out), 0) << out;
  EXPECT_EQ(Output(dir, "unzip -p k.epub EPUB/content.opf").find("idref=\"nav\""),
            std::string::npos);
  ASSERT_EQ(Export("BUCH k.pdf --ohne-inhalt", out), 0) << out;
  EXPECT_EQ(Output(dir, "pdftotext k.pdf -").find("Inhaltsverzeichnis"), std::string::npos);
}

// Topics without a heading (a scene break), exported without numbers: the
// e-book still has a text for every entry of its contents and a title for
// every page, which EPUB requires; a title of blanks is no title.
TEST_F(BookExportTest, UnnamedChaptersInTheEbook) {
  testproject::WriteProject((dir / "LEER").string(),
                            {{1, "", "NEU.TXT", true, true}, {2, "  ", ""}, {1, "Zwei", ""}});
  std::string out;
  ASSERT_EQ(Export("LEER leer.epub --ohne-nummern --titel '  '", out), 0) << out;
  auto count = [&](const char* part, const char* xpath) {
    return Output(dir, std::string("unzip -p leer.epub ") + part + " | xmllint --xpath '" + xpath +
                           "' - | tr -d '\\n'");
  };
  EXPECT_EQ(count("EPUB/nav.xhtml", "count(//*[local-name()=\"a\"][normalize-space()=\"\"])"), "0");
  EXPECT_EQ(count("EPUB/toc.ncx", "count(//*[local-name()=\"text\"][normalize-space()=\"\"])"),
            "0");
  EXPECT_EQ(count("EPUB/kapitel0001.xhtml", "string(//*[local-name()=\"title\"])"), "LEER");
  EXPECT_EQ(count("EPUB/content.opf", "string(//*[local-name()=\"title\"])"), "LEER");
}

// A project of Markdown texts (its headings Markdown too, shown as their
// text): emphasis, code, links (one that would run a
// script has its address left out; a reference defined in the last text,
// in a paragraph and a table cell, resolves in the whole book and in a part
// without that text), the text's heading below the topic's,
// lists, quotes, code blocks, tables, raw HTML left out, and German
// typography everywhere but in code.
TEST_F(BookExportTest, MarkdownTextsRendered) {
  testproject::WriteProject((dir / "MD").string(),
                            {{1, "Einf\x81hrung", "MD1.TXT"}, {1, "Zweites *Kapitel*", "MD2.TXT"}});
  WriteBytes(dir / "MD.ZWT", "Textart=Markdown\r\n");
  WriteBytes(
      dir / "MD1.TXT",
      "Ein *betonter* und **starker** Satz mit `Code` und [Verweis](<https://example.org/a_(b>) "
      "und [Skript](javascript:alert(1)), \"Zitat\" -- Strich ... Ende. [Quelle][q]\r\n"
      "Zeile  \r\nnach Umbruch.\r\n\r\n## Unterthema\r\n\r\n"
      "3. drei\r\n4. vier\r\n   - innen *kursiv*\r\n\r\n> Ein Zitat\r\n\r\n"
      "    code \"bleibt\" -- so\r\n    " +
          LongLine() +
          "\r\n\r\n"
          "| Name | Menge |\r\n|:-----|------:|\r\n| [Honig][q] | 2 |\r\n| Wachs \\| Kerze "
          "| `3` |\r\n"
          "\r\n<b>roh</b>\r\n\r\n---\r\n\r\nSchluss.\r\n");
  WriteBytes(dir / "MD2.TXT",
             "Nur *ein* [Absatz](https://example.org/a).\r\n\r\n[q]: https://example.org/q\r\n");
  const std::vector<std::string> expected = {
      "H1 1 Einf\xC3\xBChrung",
      "P Ein _betonter_ und *starker* Satz mit `Code` und [Verweis](https://example.org/a_(b) und "
      "Skript, \xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\x93 Strich \xE2\x80\xA6 Ende. "
      "[Quelle](https://example.org/q) Zeile\nnach Umbruch.",
      "H3 Unterthema",
      "OL3",
      "- P drei",
      "- P vier",
      "- UL",
      "- - P innen _kursiv_",
      "> P Ein Zitat",
      "CODE code \"bleibt\" -- so\n" + LongLine(),
      "TABLE",
      "| Name | Menge |",
      "| [Honig](https://example.org/q) | 2 |",
      "| Wachs | Kerze | `3` |",
      "P roh",
      "HR",
      "P Schluss.",
      "H1 2 Zweites Kapitel",
      "P Nur _ein_ [Absatz](https://example.org/a).",
  };
  // What each reader keeps of it: pandoc's DOCX reader sees no rule and
  // shows the bold of the header row.
  std::vector<std::string> docx;
  for (const std::string& line : expected) {
    if (line == "HR") continue;
    docx.push_back(line == "| Name | Menge |" ? "| *Name* | *Menge* |" : line);
  }
  const std::pair<const char*, const std::vector<std::string>*> formats[] = {{"epub", &expected},
                                                                             {"docx", &docx}};
  for (const auto& [format, lines] : formats) {
    const std::string file = std::string("md.") + format;
    std::string out;
    ASSERT_EQ(Export("MD " + file, out), 0) << out;
    std::vector<std::string> shapes;
    BlockShapes(
        json::parse(Output(dir, std::string("pandoc -f ") + format + " -t json " + file))["blocks"],
        shapes, "");
    const auto first = std::find(shapes.begin(), shapes.end(), "H1 1 Einf\xC3\xBChrung");
    EXPECT_EQ(std::vector<std::string>(first, shapes.end()), *lines) << format;
  }
  std::string part;
  ASSERT_EQ(Export("MD teil.epub --teil 1", part), 0) << part;
  EXPECT_NE(
      Output(dir, "pandoc -f epub -t commonmark teil.epub").find("[Quelle](https://example.org/q)"),
      std::string::npos);
  // pandoc reads ODF's lists and tables only in part: their markup itself.
  std::string out;
  ASSERT_EQ(Export("MD md.odt", out), 0) << out;
  const std::string content = Output(dir, "unzip -p md.odt content.xml");
  for (const char* piece :
       {"text:start-value=\"3\"", "<table:table-header-rows>", "text:style-name=\"Source_20_Text\"",
        "xlink:href=\"https://example.org/a_(b\"", "text:outline-level=\"3\">Unterthema</text:h>",
        "<text:p text:style-name=\"Horizontal_20_Line\"/>"}) {
    EXPECT_NE(content.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(content.find("javascript"), std::string::npos);
  ASSERT_EQ(Export("MD md.pdf", out), 0) << out;
  const std::string text = Output(dir, "pdftotext md.pdf -");
  for (const char* piece : {"\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\x93 Strich \xE2\x80\xA6",
                            "code \"bleibt\" -- so", "Wachs | Kerze", "Unterthema",
                            "Nur ein Absatz.", "2 Zweites Kapitel", "bis zum Schluss."}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  }
  EXPECT_EQ(text.find("<b>"), std::string::npos);
  // The address keeps its parenthesis (as %28: a lone one would end the
  // PDF's string).
  EXPECT_NE(
      Output(dir, "pdftohtml -xml -i -stdout md.pdf").find("href=\"https://example.org/a_%28b\""),
      std::string::npos);
}

// Every glyph of the code page (but the bytes that do a job in a text) in
// a text that keeps its lines, read back from every format by its reader.
// The PDF's fonts lack some glyphs (the box drawing, the symbols of the
// control codes) and groff says which; the letters, the ASCII glyphs that
// groff would set as accents and quotes, and the y with diaeresis, which
// its fonts draw as nothing, must all be there (that one as its letter and
// accent, which the reader takes as the two).
TEST_F(BookExportTest, EveryGlyphThroughEveryFormat) {
  std::string text, expected;
  std::vector<unsigned char> bytes;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D && b != 0x1A && b != 0x20 && b != 0xFF) {
      bytes.push_back(static_cast<unsigned char>(b));
    }
  }
  // The blank and the non-breaking blank inside a line, where no reader
  // drops them.
  bytes.insert(bytes.begin() + 40, {0x20, 0xFF});
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    const std::string line(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(std::min(at + 32, bytes.size())));
    text += line + "\r\n";
    expected += (at > 0 ? "\n" : "") + Cp437GlyphsToUtf8(line);
  }
  testproject::WriteProject((dir / "Z").string(), {{1, "Zeichen", "Z.TXT", false}});
  WriteBytes(dir / "Z.TXT", text);
  // Each format's text of the chapter (after its heading).
  const struct {
    const char* file;
    const char* reader;
  } formats[] = {
      {"aus.txt", "tail -n +3 aus.txt | head -c -2"},
      {"aus.md",
       "{ echo '<meta charset=utf-8>'; cmark aus.md; } | xmllint --html --xpath 'string(//p)' -"},
      {"aus.html",
       "xmllint --html --xpath 'string(//h1/following-sibling::p[1])' aus.html | sed 's/^ //'"},
  };
  for (const auto& f : formats) {
    std::string out;
    ASSERT_EQ(Export(std::string("Z ") + f.file + " --ohne-typografie", out), 0) << out;
    std::string read = Output(dir, f.reader);
    while (!read.empty() && read.back() == '\n') read.pop_back();
    EXPECT_EQ(read, expected) << f.file;
  }
  for (const ContainerFormat& format : kContainerFormats) {
    const std::string file = std::string("aus.") + format.extension;
    std::string out;
    ASSERT_EQ(Export("Z " + file + " --ohne-typografie", out), 0) << out;
    const PandocBook book = ReadWithPandoc(dir, format.pandocReader, file, "1 Zeichen");
    ASSERT_EQ(book.lines.size(), 2u) << file;
    EXPECT_EQ(book.lines[1], "P " + expected) << file;
  }
  std::string out;
  ASSERT_EQ(Export("Z aus.pdf --ohne-typografie", out), 0) << out;
  EXPECT_NE(out.find("Hinweis: Diese Zeichen hat die Schrift des PDF nicht"), std::string::npos);
  const std::string pdf = Output(dir, "pdftotext aus.pdf -");
  for (const char* run :
       {"'()*+,-.", "/0123456789:;<=>?@ABCD", "EFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcd",
        "efghijklmnopqrstuvwxyz{|}~",
        "\xC3\xA0\xC3\xA5\xC3\xA7\xC3\xAA\xC3\xAB\xC3\xA8\xC3\xAF\xC3\xAE\xC3\xAC\xC3\x84\xC3\x85"
        "\xC3\x89\xC3\xA6\xC3\x86\xC3\xB4\xC3\xB6\xC3\xB2\xC3\xBB\xC3\xB9y\xCC\x88\xC3\x96\xC3\x9C"
        "\xC2\xA2\xC2\xA3\xC2\xA5"}) {
    EXPECT_NE(pdf.find(run), std::string::npos) << run << "\n" << pdf;
  }
  // A heading may hold the glyphs of the codes that do a job in a text;
  // the note names those by their numbers, as their codes would do that
  // job on the console.
  testproject::WriteProject((dir / "S").string(), {{1, "\x0A\x0D", ""}});
  ASSERT_EQ(Export("S aus.pdf", out), 0) << out;
  EXPECT_NE(out.find("sie fehlen dort: U+25D9 U+266A\n"), std::string::npos) << out;
}

// Wrong calls and refusals: status 1, a message, and nothing in the folder
// changed.
TEST_F(BookExportTest, RefusalsLeaveEverythingAsItWas) {
  WriteBytes(dir / "alt.docx", "alt");
  chmod((dir / "alt.docx").c_str(), 0444);
  fs::create_symlink("GEDICHT.TXT", dir / "text.pdf");
  const auto before = testproject::Folder(dir);
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"BUCH alt.docx", "kann nicht geschrieben werden"},
      {"BUCH text.pdf",
       "w\x81rde eine Datei des Projektes \x81"
       "berschreiben"},
      {"BUCH x.odt --teil 7", "Es gibt keinen Begriff mit der Nummer 7"},
      {"BUCH x.odt --ab Nirgends",
       "Es gibt keinen Begriff mit der \x9A"
       "berschrift"},
      {"BUCH x.odt --teil 1 --ab Fehlt",
       "schlie\xE1"
       "en einander aus"},
      {"BUCH x.odt --dick", "Unbekannte Option --dick"},
      {"BUCH x.md --ohne-inhalt", "Optionen gelten nur f\x81r .docx"},
      {"BUCH x.epub --titel", "braucht einen Wert"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Export(c.args, out), 1) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
  }
  EXPECT_EQ(testproject::Folder(dir), before);
}

// A disk that fills up, a typesetter that is missing or cannot make PDF:
// status 1, a message that says so, and an earlier book of the name whole.
TEST_F(BookExportTest, FailuresKeepTheEarlierBook) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "Ein Satz, der den Text lang macht. \r\n";
  WriteBytes(dir / "NEU.TXT", big);
  for (const char* file : {"voll.docx", "voll.odt", "voll.epub", "voll.pdf"}) {
    WriteBytes(dir / file, "alt");
    std::string out;
    int status;
    {
      FileSizeLimit limit(64 * 1024);
      status = Export(std::string("BUCH ") + file, out);
    }
    EXPECT_EQ(status, 1) << file << "\n" << out;
    EXPECT_NE(out.find("Datentr\x84ger voll"), std::string::npos) << file << "\n" << out;
    EXPECT_EQ(ReadBytes(dir / file), "alt") << file;
  }
  WriteBytes(dir / "NEU.TXT", "kurz\r\n");

  // groff that cannot be found, and one that fails (as groff without its
  // PDF device does).
  fs::create_directory(dir / "bin");
  WriteBytes(dir / "bin" / "groff",
             "#!/bin/sh\necho \"groff: can't find 'DESC' file\" >&2\nexit 3\n");
  chmod((dir / "bin" / "groff").c_str(), 0755);
  const struct {
    const char* path;
    const char* message;
  } typesetters[] = {
      {"/nonexistent", "Schriftsetzer groff gebraucht"},
      {"bin", "groff konnte das PDF nicht setzen"},
  };
  WriteBytes(dir / "satz.pdf", "alt");
  for (const auto& t : typesetters) {
    std::string out;
    EXPECT_EQ(
        Shell(dir, std::string("PATH=") + t.path + " '" + ZW_BIN_DIR + "/zwexport' BUCH satz.pdf",
              out),
        1)
        << t.path;
    EXPECT_NE(out.find(t.message), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(dir / "satz.pdf"), "alt");
  }
}

// Without a project name the project zweig.opt names is exported; under
// the names zwdocx, zwodt, zwepub and zwpdf the program writes that format
// beside the project (as the external menu calls it), replacing the one
// exported before.
TEST_F(BookExportTest, ProjectFromSettingsAndFormatNames) {
  std::string out;
  ASSERT_EQ(Shell(dir, std::string("'") + ZW_BIN_DIR + "/zwpackage' options . BUCH", out), 0)
      << out;
  ASSERT_EQ(Export("ohne.odt", out), 0) << out;
  EXPECT_NE(Output(dir, "pandoc -f odt -t plain ohne.odt").find("2 Neue Seite"), std::string::npos);
  for (const char* name : {"zwdocx", "zwodt", "zwepub", "zwpdf"}) {
    fs::create_symlink(std::string(ZW_BIN_DIR) + "/zwexport", dir / name);
    const std::string file = std::string("BUCH.") + (name + 2);
    WriteBytes(dir / file, "alt");
    EXPECT_EQ(Shell(dir, std::string("./") + name + " BUCH", out), 0) << name << "\n" << out;
    EXPECT_NE(ReadBytes(dir / file), "alt") << name;
    EXPECT_EQ(Shell(dir, std::string("./") + name + " --ohne-inhalt", out), 0) << out;
    EXPECT_EQ(Shell(dir, std::string("./") + name + " BUCH zuviel", out), 1);
    EXPECT_NE(out.find("Aufruf: ZW"), std::string::npos) << out;
  }
}

}  // namespace
