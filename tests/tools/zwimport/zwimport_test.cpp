#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/project/topic_record.h"
#include "tests/support/test_project.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/opml_in.h"
#include "tools/zwimport/project_out.h"

namespace {

namespace fs = std::filesystem;
using testproject::ReadBytes;
using testproject::RunProgram;
using testproject::WriteBytes;
using zwimport::ImportedOutline;
using zwimport::ImportedTopic;
using Lines = std::vector<std::string>;

ImportedOutline ReadMarkdown(std::string_view source, std::string_view preamble,
                             const zwimport::MarkdownLimits& limits = {}) {
  ImportedOutline outline;
  EXPECT_EQ(zwimport::ReadMarkdown(source, preamble, outline, limits).status,
            zwimport::ReadResult::Status::Read);
  return outline;
}

// Level and heading of every topic, one string each: "2 Titel".
std::vector<std::string> Shape(const ImportedOutline& outline) {
  std::vector<std::string> shape;
  for (const ImportedTopic& t : outline.topics) {
    shape.push_back(std::to_string(t.level) + " " + t.heading);
  }
  return shape;
}

TEST(ZwImportMarkdown, HeadingsMakeTheTree) {
  const ImportedOutline read = ReadMarkdown(
      "Vorspann mit *Betonung*.\n"
      "\n"
      "# Eins\n"
      "\n"
      "```sh\n"
      "# kein Kapitel\n"
      "```\n"
      "### Sprung\n"
      "Setext darunter\n"
      "---------------\n"
      "#### Tiefer\n"
      "###### 1.1.1.1.1.1.1 Sieben\n"
      "###### 1.1.1.1.1.1.1.1 Acht\n"
      "###### 1.1.1.1.1.2 Sechs\n"
      "## Zwei\n"
      "Text\n"
      "## Leer\n",
      "README");
  EXPECT_EQ(Shape(read), std::vector<std::string>(
                             {"1 README", "1 Eins", "2 Sprung", "2 Setext darunter", "3 Tiefer",
                              "4 1.1.1.1.1.1.1 Sieben", "5 1.1.1.1.1.1.1.1 Acht",
                              "4 1.1.1.1.1.2 Sechs", "2 Zwei", "2 Leer"}));
  EXPECT_EQ(read.topics[0].text, "Vorspann mit *Betonung*.");
  EXPECT_EQ(read.topics[1].text, "    # kein Kapitel");
  EXPECT_TRUE(read.topics[1].hasText);
  EXPECT_FALSE(read.topics[2].hasText);
  EXPECT_EQ(read.topics[8].text, "Text");
  EXPECT_FALSE(read.topics[9].hasText);
  EXPECT_TRUE(read.numberedHeadings);

  // Numbered deep headings in order keep their depth.
  const ImportedOutline deep = ReadMarkdown(
      "# 1 A\n## 1.1 B\n### 1.1.1 C\n#### 1.1.1.1 D\n##### 1.1.1.1.1 E\n"
      "###### 1.1.1.1.1.1 F\n###### 1.1.1.1.1.1.1 G\n###### 1.1.1.1.1.1.1.1 H\n"
      "###### 1.1.1.1.1.1.2 I\n# 2 J\n",
      "");
  std::vector<int> levels;
  for (const ImportedTopic& t : deep.topics) levels.push_back(t.level);
  EXPECT_EQ(levels, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 7, 1}));
}

TEST(ZwImportMarkdown, BlocksBecomePlainLines) {
  const ImportedOutline read = ReadMarkdown(
      "# T\n"
      "Ein [Link](https://example.org), <https://example.org> und `code` **fett**.\n"
      "Zweite Zeile  \n"
      "mit Umbruch\n"
      "\n"
      "1. eins\n"
      "2. zwei\n"
      "   weiter\n"
      "   - tief\n"
      "\n"
      "> Zitat\n"
      "> > innen\n"
      "\n"
      "    eingerückt\n"
      "\n"
      "***\n"
      "<div>roh</div>\n",
      "");
  ASSERT_EQ(read.topics.size(), 1u);
  EXPECT_EQ(read.topics[0].text,
            "Ein Link (https://example.org), https://example.org und `code` **fett**.\n"
            "Zweite Zeile\nmit Umbruch\n"
            "\n"
            "1. eins\n2. zwei\n   weiter\n   - tief\n"
            "\n"
            "> Zitat\n>\n> > innen\n"
            "\n"
            "    eingerückt\n"
            "\n"
            "---\n"
            "\n"
            "<div>roh</div>");
}

// The document read in pieces down to a byte is the document read whole:
// a piece ends only behind a block that the next line cannot continue.
TEST(ZwImportMarkdown, PiecesReadAsTheWhole) {
  const std::string doc =
      "Vorspann\n\n# Eins\n\n```\n# kein Kapitel\n\n```\n"
      "Setext\nzweizeilig\n===\n- a\n\n  b\n- c\n> Zitat\nfaul\n\n"
      "    Code\n\n    weiter\n<div>\n# kein Kapitel\n\n</div>\n\n"
      "## Zwei\r\nText\r\n\r\n1. x\r2. y\r\r### Drei\n***\n---\nSetext2\n---\n";
  const ImportedOutline whole = ReadMarkdown(doc, "Vorwort");
  ASSERT_EQ(Shape(whole),
            Lines({"1 Vorwort", "1 Eins", "1 Setext zweizeilig", "2 Zwei", "3 Drei", "2 Setext2"}));
  for (std::size_t piece : {1u, 2u, 5u, 16u, 40u}) {
    const ImportedOutline read = ReadMarkdown(doc, "Vorwort", {.pieceBytes = piece});
    ASSERT_EQ(Shape(read), Shape(whole)) << piece;
    for (std::size_t i = 0; i < read.topics.size(); ++i) {
      EXPECT_EQ(read.topics[i].text, whole.topics[i].text) << piece << " " << i;
    }
  }
}

// The parsers' trees stay within their memory: pieces shrink to fit, and
// a block that does not fit alone is refused with its line.
TEST(ZwImportMarkdown, TreesWithinTheirMemory) {
  std::string paragraphs = "# Absätze\n\n";
  for (int i = 0; i < 20000; ++i) paragraphs += "Ein *kurzer* Absatz mit `Code`.\n\n";
  const ImportedOutline read = ReadMarkdown(paragraphs, "", {.memory = 200 << 10});
  ASSERT_EQ(read.topics.size(), 1u);
  EXPECT_EQ(std::count(read.topics[0].text.begin(), read.topics[0].text.end(), '\n'),
            2 * 20000 - 2);

  std::string list = "Vorweg\n\n# Liste\n\n";
  for (int i = 0; i < 20000; ++i) list += "- Punkt *" + std::to_string(i) + "*\n";
  ImportedOutline outline;
  const zwimport::ReadResult result =
      zwimport::ReadMarkdown(list, "", outline, {.memory = 200 << 10});
  EXPECT_EQ(result.status, zwimport::ReadResult::Status::OutOfMemory);
  EXPECT_EQ(result.line, 5);
}

// As outliners write it: a head with a title, attributes of their own,
// notes with raw line ends and with references, outlines without a note.
TEST(ZwImportOpml, NestedOutlinesWithNotes) {
  ImportedOutline read;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- geschrieben von einem Outliner -->\n"
      "<opml version=\"2.0\">\n"
      "  <head><title>Plan</title><expansionState>0,1</expansionState></head>\n"
      "  <body>\n"
      "    <outline text=\"Eins &amp; zwei\" _note=\"erste Zeile&#10;zweite\" created=\"x\">\n"
      "      <outline text=\"Kind\" _note=\"roh\r\numbrochen\n\n  Ende\"/>\n"
      "      <outline text=\"Leer\" _note=\"\"/>\n"
      "    </outline>\n"
      "    <outline _note=\"ohne Text\"><outline text=\"Enkel&#10;zwei Zeilen\"/></outline>\n"
      "  </body>\n"
      "</opml>\n";
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Shape(read), std::vector<std::string>(
                             {"1 Eins & zwei", "2 Kind", "2 Leer", "1 ", "2 Enkel zwei Zeilen"}));
  EXPECT_EQ(read.topics[0].text, "erste Zeile\nzweite");
  EXPECT_EQ(read.topics[1].text, "roh\numbrochen\n\n  Ende");
  EXPECT_TRUE(read.topics[2].hasText);
  EXPECT_EQ(read.topics[2].text, "");
  EXPECT_FALSE(read.topics[4].hasText);
  EXPECT_FALSE(read.numberedHeadings);
  EXPECT_TRUE(read.notes.empty());

  // A reference to the character 0 would end the value there: it goes,
  // with a note, and the rest stays.
  doc = "<opml><body><outline text=\"Eins&#0;zwei\" _note=\"a&#x00;b&#X0;c&#10;d\"/></body></opml>";
  ASSERT_EQ(zwimport::ReadOpml(doc, read).status, zwimport::ReadResult::Status::Read);
  EXPECT_EQ(Shape(read), std::vector<std::string>({"1 Einszwei"}));
  EXPECT_EQ(read.topics[0].text, "abc\nd");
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

  std::string Import(const std::string& args, int expectStatus = 0) {
    std::string out;
    EXPECT_EQ(RunProgram(dir, "zwimport", args, out), expectStatus) << out;
    return out;
  }
};

TEST_F(ZwImportTest, ProjectOfDosTexts) {
  std::string longHeading = "Kapitel";
  for (int i = 0; i < 40; ++i) longHeading += " langes";
  WriteBytes(dir / "quelle.md",
             "# 1 Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x80\x9E"
             "an\xE2\x80\x9C alle\n\n"
             "Zeile mit \xE2\x82\xAC und \xE2\x94\x80\xE2\x96\x88\n" +
                 std::string(300, 'x') + "\n\n## 1.1\n\n# 2 " + longHeading + "\n");
  const std::string out = Import("quelle.md NEU");
  const std::string cut = longHeading.substr(0, 7 + 21 * 7);  // whole words, at most 160
  EXPECT_NE(out.find("Hinweis: \x9A"
                     "berschrift gek\x81rzt: " +
                     cut + "\n"),
            std::string::npos)
      << out;
  const std::vector<testproject::Stored> project = testproject::ReadProject(dir, "NEU");
  ASSERT_EQ(project.size(), 3u);
  EXPECT_EQ(project[0].level, 1);
  EXPECT_EQ(project[0].heading,
            "Gr\x81\xE1"
            "e \"an\" alle");
  EXPECT_EQ(project[0].file, "GRUESSEA.TXT");
  EXPECT_EQ(project[0].text, "Zeile mit EUR und \xC4\xDB\r\n" + std::string(255, 'x') + "\r\n" +
                                 std::string(45, 'x') + "\r\n");
  const TopicRecord fresh = NewTopicRecord("");
  EXPECT_EQ(std::memcmp(&project[0].record.editColumn, &fresh.editColumn, 11), 0);
  EXPECT_EQ(project[1].level, 2);
  EXPECT_EQ(project[1].heading, "");  // the number alone was its heading
  EXPECT_EQ(project[1].file, "");
  EXPECT_EQ(project[2].heading, cut);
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
  EXPECT_EQ(project[0].heading,
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(project[1].heading,
            "\x8E"
            "pfel");

  std::string out;
  ASSERT_EQ(RunProgram(dir, "zwexport", "märz Übersicht.md", out), 0) << out;
  EXPECT_NE(ReadBytes(dir / "Übersicht.md").find("# 2 Äpfel"), std::string::npos);

  fs::rename(dir / "MÄRZ.TRE", dir / "M\x84RZ.TRE");
  fs::rename(dir / "MÄRZ.TIN", dir / "M\x84RZ.TIN");
  const auto before = testproject::Folder(dir);
  EXPECT_NE(Import("Grüße.md märz", 1).find("gibt es hier schon"), std::string::npos);
  EXPECT_EQ(testproject::Folder(dir), before);
}

// zwexport P a && zwimport a Q && zwexport Q b gives b = a, and Q's texts
// are P's: exactly through OPML; through Markdown up to runs of empty lines,
// which a paragraph break keeps as one.
class ZwRoundTripTest : public ZwImportTest {
 protected:
  static std::string OneEmptyLineAtMost(std::string text) {
    while (text.starts_with("\r\n")) text.erase(0, 2);
    for (std::size_t at; (at = text.find("\r\n\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
    while (text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
    return text;
  }

  void RoundTrip(const std::string& project, const std::string& extension) {
    SCOPED_TRACE(extension);
    const fs::path other = dir / ("q" + extension.substr(1));
    fs::create_directory(other);
    std::string out;
    ASSERT_EQ(RunProgram(dir, "zwexport", project + " a" + extension, out), 0) << out;
    ASSERT_EQ(RunProgram(other, "zwimport", "../a" + extension + " Q", out), 0) << out;
    ASSERT_EQ(RunProgram(other, "zwexport", "Q ../b" + extension, out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / ("b" + extension)), ReadBytes(dir / ("a" + extension)));
    const auto p = testproject::ReadProject(dir, project);
    const auto q = testproject::ReadProject(other, "Q");
    ASSERT_EQ(p.size(), q.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(q[i].level, p[i].level) << i;
      EXPECT_EQ(q[i].heading, p[i].heading) << i;
      if (extension == ".opml") {
        EXPECT_EQ(q[i].text, p[i].text) << i;
      } else {
        EXPECT_EQ(q[i].text, OneEmptyLineAtMost(p[i].text)) << i;
      }
    }
  }
};

TEST_F(ZwRoundTripTest, ExampleProject) {
  for (const auto& e : fs::directory_iterator(ZW_SOURCE_DIR "/examples")) {
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  RoundTrip("IMKEREI", ".md");
  RoundTrip("IMKEREI", ".opml");
}

TEST_F(ZwRoundTripTest, DeepLevelsEmptyTextsMarkupHeadings) {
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
  WriteBytes(dir / "A.TXT",
             "# kein Titel\r\n- kein Punkt\r\n1. keine Liste\r\n    eingerückt\r\n\tTab\r\n"
             "Ende  \r\n\r\n\r\n> kein Zitat\r\n===\r\n```\r\n<b>&amp;</b> *x* _y_ \\\r\n"
             "\xDA\xC4\xBF \x84\x94\x81\xE1 \x10\r\n\r\n");
  WriteBytes(dir / "LEER.TXT", "");
  WriteBytes(dir / "NUR.TXT", "\r\n\r\n");
  WriteBytes(dir / "E.TXT", " \r\n" + std::string(255, 'x') + "\r\n");
  WriteBytes(dir / "G.TXT", "tief\r\n");
  RoundTrip("TIEF", ".md");
  RoundTrip("TIEF", ".opml");
}

}  // namespace
