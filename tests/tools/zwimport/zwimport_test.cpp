/*
 * Checks the way from a Markdown or OPML text to a project on disk, first in pieces and then
 * through the built zwimport program. The readers turn a source into an outline of topics with
 * level, heading and text; a ProjectBuilder plans file names for such an outline and then writes
 * it. The program tests run in a temporary folder that is also the current folder, since the
 * builder is given no path when it is called directly. The last tests export a project, import the
 * result and export again, and require identical files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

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

// Level and heading of every topic, one string each: "2 Titel".
std::vector<std::string> Shape(const ImportedOutline& outline) {
  // An empty heading leaves just the level and a blank, as in "1 ".
  std::vector<std::string> shape;
  for (const ImportedTopic& t : outline.topics) {
    shape.push_back(std::to_string(t.level) + " " + t.heading);
  }
  return shape;
}

TEST(ZwImportMarkdown, HeadingsMakeTheTree) {
  // The second argument names the topic that takes the text before the first heading. The later
  // calls pass an empty one, their documents starting with a heading.
  const ImportedOutline read = zwimport::ReadMarkdown(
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
  // A level never jumps by more than one: each heading goes one below the nearest earlier heading
  // that is shallower in the source. For ###### the parts of the number give the depth, so the
  // headings after README have source depths 1, 3, 2, 4, 7, 8, 6, 2, 2 and come out as 1, 2, 2, 3,
  // 4, 5, 4, 2, 2. Sechs returns to 4 because its nearest shallower heading is Tiefer, at level 3.
  EXPECT_EQ(Shape(read), std::vector<std::string>(
                             {"1 README", "1 Eins", "2 Sprung", "2 Setext darunter", "3 Tiefer",
                              "4 1.1.1.1.1.1.1 Sieben", "5 1.1.1.1.1.1.1.1 Acht",
                              "4 1.1.1.1.1.2 Sechs", "2 Zwei", "2 Leer"}));
  EXPECT_EQ(read.topics[0].text, "Vorspann mit *Betonung*.");
  // The fence lines vanish and the code keeps an indent of four blanks, so its # line makes no
  // topic.
  EXPECT_EQ(read.topics[1].text, "    # kein Kapitel");
  EXPECT_TRUE(read.topics[1].hasText);
  // The line after Sprung is underlined and therefore the next heading, not Sprung's text.
  EXPECT_FALSE(read.topics[2].hasText);
  EXPECT_EQ(read.topics[8].text, "Text");
  EXPECT_FALSE(read.topics[9].hasText);
  // True although only three of the headings carry a number.
  EXPECT_TRUE(read.numberedHeadings);

  // Numbered deep headings in order keep their depth.
  const ImportedOutline deep = zwimport::ReadMarkdown(
      "# 1 A\n## 1.1 B\n### 1.1.1 C\n#### 1.1.1.1 D\n##### 1.1.1.1.1 E\n"
      "###### 1.1.1.1.1.1 F\n###### 1.1.1.1.1.1.1 G\n###### 1.1.1.1.1.1.1.1 H\n"
      "###### 1.1.1.1.1.1.2 I\n# 2 J\n",
      "");
  std::vector<int> levels;
  for (const ImportedTopic& t : deep.topics) levels.push_back(t.level);
  // Markdown has no more than six # marks, so levels 7 and 8 rest on the numbers alone:
  // 1.1.1.1.1.1.1 has seven parts and gives level 7.
  EXPECT_EQ(levels, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 7, 1}));
}

TEST(ZwImportMarkdown, BlocksBecomePlainLines) {
  const ImportedOutline read = zwimport::ReadMarkdown(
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
  // Block structure survives as characters at the line start, while code and bold marks stay as
  // typed. A link puts its target in parentheses after its text, an address in angle brackets
  // loses only the brackets. The two blanks of a hard line break go, *** becomes ---, and a lone >
  // separates the inner quote from the outer one.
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

// As outliners write it: a head with a title, attributes of their own,
// notes with raw line ends and with references, outlines without a note.
TEST(ZwImportOpml, NestedOutlinesWithNotes) {
  ImportedOutline read;
  int errorLine = -1;
  ASSERT_TRUE(zwimport::ReadOpml(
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
      "</opml>\n",
      read, errorLine));
  // The nesting of the outline elements gives the level. A line break inside a text attribute
  // becomes a blank, since a heading is one line, and an element without that attribute still
  // makes a topic, with an empty heading.
  EXPECT_EQ(Shape(read), std::vector<std::string>(
                             {"1 Eins & zwei", "2 Kind", "2 Leer", "1 ", "2 Enkel zwei Zeilen"}));
  EXPECT_EQ(read.topics[0].text, "erste Zeile\nzweite");
  // CR LF shrinks to one LF, but the line breaks stay. A strict XML reader would turn raw line
  // ends in an attribute into blanks and run the note's lines together.
  EXPECT_EQ(read.topics[1].text, "roh\numbrochen\n\n  Ende");
  // An empty _note counts as a text, a missing one does not; hasText keeps the two apart where the
  // text itself is empty in both.
  EXPECT_TRUE(read.topics[2].hasText);
  EXPECT_EQ(read.topics[2].text, "");
  EXPECT_FALSE(read.topics[4].hasText);
  EXPECT_FALSE(read.numberedHeadings);

  EXPECT_FALSE(
      zwimport::ReadOpml("<opml>\n<body>\n<outline text=\"a\">\n</body>", read, errorLine));
  // The element is still open when </body> arrives, and that tag stands on the fourth line.
  EXPECT_EQ(errorLine, 4);
  EXPECT_FALSE(zwimport::ReadOpml("<html><body/></html>", read, errorLine));
  // Well-formed XML with another root element has no line to blame, so the number is 0.
  EXPECT_EQ(errorLine, 0);
}

TEST(ZwImportNames, EightThreeNamesAndLines) {
  // Headings in CP437 and the base name of at most eight characters made from each. A leading
  // article goes if a word follows it, so "Die" alone stays. Umlauts and sharp s are spelt out,
  // other accents are dropped, and what is neither letter nor digit is left out before the cut:
  // the seventh entry gives UEBERGROESSE and then UEBERGRO. With nothing left the name is TEXT.
  // Literals are split after a hex escape where the next letter would be read as a further hex
  // digit.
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
  for (const auto& b : bases) EXPECT_EQ(zwimport::DosBaseName(b.heading), b.base) << b.heading;

  // Starts with the names already taken and compares them without regard to case, so vorwort.txt
  // blocks VORWORT.TXT.
  zwimport::FileNamePicker picker({"vorwort.txt", "ANHANG.TXT"});
  EXPECT_EQ(picker.Pick("Vorwort"), "VORWORT1.TXT");
  // A picked name counts as taken from then on, so the same heading gets the next number.
  EXPECT_EQ(picker.Pick("Vorwort"), "VORWORT2.TXT");
  EXPECT_EQ(picker.Pick("Arbeiterinnen"), "ARBEITER.TXT");
  // After ARBEITER.TXT these nine calls use up the numbers 1 to 9. The tenth needs two digits, and
  // the base shrinks to six letters to stay within eight.
  for (int i = 1; i <= 9; ++i) picker.Pick("Arbeiterinnen");
  EXPECT_EQ(picker.Pick("Arbeiterinnen"), "ARBEIT10.TXT");

  const std::string word(100, 'w');
  // A line may have 255 characters before its CR LF. Two words of 100 with a blank make 201, a
  // third would make 302 and goes to the next line. The blank at a break is dropped, even when it
  // is character 256. A run without blanks is cut hard: 600 becomes 255, 255 and 90.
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

  // The limit is 160 characters. Here the 160th lies inside "Wortende", so the cut goes back to
  // the last gap and takes both blanks along, leaving 155. The result tells whether anything was
  // cut.
  std::string heading = std::string(155, 'h') + "  Wortende";
  EXPECT_TRUE(zwimport::CutHeading(heading));
  EXPECT_EQ(heading, std::string(155, 'h'));
  // Without a blank to go back to, the cut falls at exactly 160.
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
    ResetTreeStore();
  }
  void TearDown() override {
    // Leave the folder before deleting it. Otherwise the process would stand in a folder that is
    // gone, and asking for the current path in the next SetUp would fail.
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

TEST_F(ZwImportTest, ProjectOfDosTexts) {
  std::string longHeading = "Kapitel";
  // Gives 7 + 40 * 7 = 287 characters, well above the limit for a heading.
  for (int i = 0; i < 40; ++i) longHeading += " langes";
  WriteBytes(dir / "quelle.md",
             "# 1 Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x80\x9E"
             "an\xE2\x80\x9C alle\n\n"
             "Zeile mit \xE2\x82\xAC und \xE2\x94\x80\xE2\x96\x88\n" +
                 std::string(300, 'x') + "\n\n## 1.1\n\n# 2 " + longHeading + "\n");
  const std::string out = Import("quelle.md NEU");
  // 21 repetitions make 154 characters; one more would make 161.
  const std::string cut = longHeading.substr(0, 7 + 21 * 7);  // whole words, at most 160
  // The program prints its messages in CP437, hence the single bytes for the umlauts.
  EXPECT_NE(out.find("Hinweis: \x9A"
                     "berschrift gek\x81rzt: " +
                     cut + "\n"),
            std::string::npos)
      << out;
  const std::vector<testproject::Stored> project = testproject::ReadProject(dir, "NEU");
  ASSERT_EQ(project.size(), 3u);
  EXPECT_EQ(project[0].level, 1);
  // The chapter number is removed, the typographic quotes become plain ones and the umlauts turn
  // into CP437 bytes.
  EXPECT_EQ(project[0].heading,
            "Gr\x81\xE1"
            "e \"an\" alle");
  // The full name would be GRUESSEANALLE, cut to eight letters.
  EXPECT_EQ(project[0].file, "GRUESSEA.TXT");
  // The euro sign has no CP437 character and is spelt EUR, while the box characters do have one.
  // The 300 characters split into 255 and 45.
  EXPECT_EQ(project[0].text, "Zeile mit EUR und \xC4\xDB\r\n" + std::string(255, 'x') + "\r\n" +
                                 std::string(45, 'x') + "\r\n");
  const TopicRecord fresh = NewTopicRecord("");
  // Compares the 11 bytes from editColumn on with those of a new record. This relies on the field
  // order of TopicRecord: a field moved into or out of that range changes what is tested.
  EXPECT_EQ(std::memcmp(&project[0].record.editColumn, &fresh.editColumn, 11), 0);
  EXPECT_EQ(project[1].level, 2);
  EXPECT_EQ(project[1].heading, "");  // the number alone was its heading
  // A topic without text gets no file.
  EXPECT_EQ(project[1].file, "");
  EXPECT_EQ(project[2].heading, cut);
}

// Refused with a message and status 1, the folder left as it was: a project
// of that name, an unreadable or unknown source, a bad name, and a text name
// taken between planning and placing.
TEST_F(ZwImportTest, RefusalsLeaveTheFolderAsItWas) {
  WriteBytes(dir / "q.md", "# Vorwort\n\nText\n\n# Anhang\n\nMehr\n");
  // One file with the project's name is enough to make ALT exist, though it is empty and spelt in
  // lower case.
  WriteBytes(dir / "alt.tib", "");
  const auto before = testproject::Folder(dir);
  EXPECT_NE(Import("q.md ALT", 1).find("Fehler: Das Projekt ALT gibt es hier schon"),
            std::string::npos);
  EXPECT_NE(Import("fehlt.md NEU", 1).find("Fehler: fehlt.md konnte nicht gelesen werden"),
            std::string::npos);
  EXPECT_NE(Import("q.doc NEU", 1).find("Fehler: Unbekanntes Format"), std::string::npos);
  // Nine characters, one of them an underscore, where a DOS name has room for eight.
  EXPECT_NE(Import("q.md ZU_LANGER", 1).find("Unzul\x84ssiger Projekt-Name"), std::string::npos);
  EXPECT_NE(Import("q.md", 1).find("Aufruf: ZWIMPORT Quell-Datei Projekt-Name"), std::string::npos);
  WriteBytes(dir / "kaputt.opml", "<opml><body><outline></body></opml>");
  EXPECT_NE(Import("kaputt.opml NEU", 1).find("keine g\x81ltige OPML-Datei (Zeile 1)"),
            std::string::npos);
  // The broken source was added after the snapshot, so it must go before the comparison.
  fs::remove(dir / "kaputt.opml");
  EXPECT_EQ(testproject::Folder(dir), before);

  // The builder is called directly here, because only then can a file appear between Plan and
  // Write. It works in the current folder, which SetUp has set to the test folder.
  const ImportedOutline outline = zwimport::ReadMarkdown(ReadBytes(dir / "q.md"), "");
  zwimport::ProjectBuilder builder;
  ASSERT_EQ(builder.Plan(outline, "neu"), zwimport::ProjectBuilder::Outcome::Done);
  ASSERT_EQ(builder.FileNames(), Lines({"VORWORT.TXT", "ANHANG.TXT"}));
  // Differs from the planned ANHANG.TXT in case only and must still count as a clash.
  WriteBytes(dir / "anhang.txt", "von anderswo");
  EXPECT_EQ(builder.Write(false), zwimport::ProjectBuilder::Outcome::FileClash);
  EXPECT_EQ(builder.FailedFile(), "ANHANG.TXT");
  auto withClash = before;
  withClash.emplace_back("anhang.txt", "von anderswo");
  // The expected list has to be in the order in which Folder returns its entries.
  std::sort(withClash.begin(), withClash.end());
  EXPECT_EQ(testproject::Folder(dir), withClash);

  // A clash found only when the second file moves into place: the first
  // one goes again.
  fs::remove(dir / "anhang.txt");
  // The link leads nowhere, so a check that follows links sees no file, yet the name is taken when
  // the text is to be placed. The same plan is written a second time here; the failed attempt
  // before has not used it up.
  fs::create_symlink("nirgends", dir / "ANHANG.TXT");
  EXPECT_EQ(builder.Write(false), zwimport::ProjectBuilder::Outcome::FileClash);
  EXPECT_EQ(builder.FailedFile(), "ANHANG.TXT");
  fs::remove(dir / "ANHANG.TXT");
  // VORWORT.TXT must be gone as well, although it was already in place when the clash showed.
  EXPECT_EQ(testproject::Folder(dir), before);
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

// zwexport P a && zwimport a Q && zwexport Q b gives b = a, and Q's texts
// are P's: exactly through OPML; through Markdown up to runs of empty lines,
// which a paragraph break keeps as one.
class ZwRoundTripTest : public ZwImportTest {
 protected:
  // Reduces a text with CR LF line ends to what Markdown can carry. Empty lines at the start and
  // end go and longer runs inside shrink to one: a, three empty lines, b becomes a, one empty
  // line, b. A text of nothing but empty lines ends up empty.
  static std::string OneEmptyLineAtMost(std::string text) {
    while (text.starts_with("\r\n")) text.erase(0, 2);
    // Removes one line end per pass and searches again from the start, so a run of whatever length
    // comes down to two line ends, which is one empty line.
    for (std::size_t at; (at = text.find("\r\n\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
    while (text.ends_with("\r\n\r\n")) text.resize(text.size() - 2);
    return text;
  }

  void RoundTrip(const std::string& project, const std::string& extension) {
    SCOPED_TRACE(extension);
    // ".md" gives the folder qmd. The second project needs a folder of its own so that its text
    // files do not meet those of the first.
    const fs::path other = dir / ("q" + extension.substr(1));
    fs::create_directory(other);
    std::string out;
    ASSERT_EQ(RunProgram(dir, "zwexport", project + " a" + extension, out), 0) << out;
    // Runs inside the second folder, so the source and later the second output are reached through
    // "..".
    ASSERT_EQ(RunProgram(other, "zwimport", "../a" + extension + " Q", out), 0) << out;
    ASSERT_EQ(RunProgram(other, "zwexport", "Q ../b" + extension, out), 0) << out;
    EXPECT_EQ(ReadBytes(dir / ("b" + extension)), ReadBytes(dir / ("a" + extension)));
    const auto p = testproject::ReadProject(dir, project);
    const auto q = testproject::ReadProject(other, "Q");
    // Must stop here on a difference, since the loop uses one index for both lists.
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
