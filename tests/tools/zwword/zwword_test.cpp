#include "tools/zwword/zwword.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/convert/word_text.h"
#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/window.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless_session.h"
#include "tests/support/plain_output.h"

namespace {

namespace fs = std::filesystem;

const std::string kCrLf = "\r\n";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// One topic of a test project: its level, heading, linked file and format flag.
struct Topic {
  int level;
  std::string heading, file;
  bool joined = false;
};

class ZwWordTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    std::string pattern = FastScratchBase() + "/zw_zwword_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ResetHeap();
  }
  void TearDown() override {
    fs::remove_all(dir);
    ResetHeap();
  }

  // Builds the tree of topics (pre-order with levels) and writes it as
  // dir/name.tre and dir/name.tin with the project writer.
  void WriteProject(const std::string& name, const std::vector<Topic>& topics) {
    TreeStoreHandle tree = TreeCreate();
    ASSERT_NE(tree, nullptr);
    std::vector<TreeNode*> last(1, tree->root);  // last node per level
    for (const Topic& t : topics) {
      TopicRecord r = NewTopicRecord(t.heading);
      SetTopicFileName(r, t.file);
      r.format = t.joined ? 1 : 0;
      last.resize(t.level);
      TreeNode* parent = last[t.level - 1];
      // Append as the last child of parent.
      TreeNode* prev = parent->firstChild;
      while (prev != nullptr && prev->next != nullptr) prev = prev->next;
      if (prev == nullptr) {
        ASSERT_TRUE(TreeAdd(tree.get(), parent, true, &r, sizeof r));
        last.push_back(parent->firstChild);
      } else {
        ASSERT_TRUE(TreeAdd(tree.get(), prev, false, &r, sizeof r));
        last.push_back(prev->next);
      }
    }
    bool failed = true;
    if (tree->root->firstChild != nullptr) {
      failed = !SaveTopics(tree.get(), (dir / name).string(), tree->root->firstChild);
      ASSERT_FALSE(failed);
    } else {
      WriteFile(dir / (name + ".tre"), "");
      WriteFile(dir / (name + ".tin"), "");
    }
  }

  // Runs the built program in dir with stdout and stdin not a terminal;
  // returns its exit code and fills out with what it printed.
  // With limitBlocks, no file may grow beyond that many 512-byte blocks (a
  // full disk).
  int Run(const std::string& args, std::string& out, int limitBlocks = 0) {
    const std::string limit =
        limitBlocks > 0 ? "ulimit -f " + std::to_string(limitBlocks) + " && " : "";
    std::string cmd = "cd '" + dir.string() + "' && " + limit +
                      "timeout 20 '" ZW_BIN_DIR "/zwword' " + args + " </dev/null >stdout.txt 2>&1";
    int status = std::system(cmd.c_str());
    out = PipeOutputAsCp437(ReadFile(dir / "stdout.txt"));
    fs::remove(dir / "stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ZwWordTest, UsageWithAnyOtherNumberOfArguments) {
  const std::string usageTail =
      "\n"
      "Aufruf: ZWWORD Dokument-Name Word-Name\n"
      "\n"
      "Dokument-Name\n"
      "  sollte die max. 8-stellige Bezeichnung\n"
      "  eines Dokumentes sein. Dokumente sind an\n"
      "  der Endung \"TRE\" zu erkennen. Die Endung\n"
      "  aber nicht angeben.\n"
      "Word-Name\n"
      "  Bezeichnung der zu erzeugenden WORD-Datei,\n"
      "  aber ohne Endung.\n";
  for (const char* args : {"", "eins", "eins zwei drei"}) {
    std::string out;
    EXPECT_EQ(Run(args, out), 1);
    ASSERT_EQ(out.rfind("ZWEIGWERK-to-WORD", 0), 0u) << out;
    std::size_t firstLineEnd = out.find('\n');
    EXPECT_EQ(out.substr(firstLineEnd + 1), usageTail) << "arguments: " << args;
  }
}

TEST_F(ZwWordTest, MissingProjectFailsToLoadAndWritesNothing) {
  std::string out;
  EXPECT_EQ(Run("fehlt wort", out), 1);
  EXPECT_EQ(out, "Fehler: Projekt konnte nicht korrekt geladen werden (Speichermangel?)\n");
  EXPECT_FALSE(fs::exists(dir / "wort.txt"));
}

TEST_F(ZwWordTest, ExportsHeadingsAndTextsInOutlineOrder) {
  const std::string line255(255, 'L'), line300(300, 'M');
  WriteFile(dir / "a.txt", "A\r\nB\r\n");
  WriteFile(dir / "b1.txt", "zwei  Worte\r\neins\r\n\r\nletzt \r\n");
  WriteFile(dir / "c.txt", "Ende   \r\nneu\tTab\nohne Zeilenende");
  WriteFile(dir / "e.txt", line255 + "\r\n" + line300 + "\r\n");  // longer lines are kept whole
  WriteFile(dir / "leer.txt", "");
  WriteProject("proj", {
                           {1, "Kapitel A", "A.TXT"},
                           {1, "Ohne Datei", ""},
                           {2, "Unterkapitel B1", "B1.TXT", true},
                           {3, "Tiefer ohne Datei", ""},
                           {4, "Ganz tief", "C.TXT", true},
                           {2, "", "E.TXT"},
                           {1, "Fehlt", "FEHLT.TXT"},
                           {1, "Fehlt verbunden", "FEHLT.TXT", true},
                           {1, "Leer", "LEER.TXT"},
                       });
  std::string out;
  EXPECT_EQ(Run("proj wort", out), 0);
  const std::string expected =
      "Kapitel A\r\n\r\n"
      "A\r\nB\r\n\r\n"
      "Unterkapitel B1\r\n\r\n"
      "zwei Worte eins \r\n\r\nletzt \r\n\r\n"
      "Ganz tief\r\n\r\n"
      "Ende neu\tTab ohne Zeilenende \r\n\r\n"
      "\r\n\r\n" +
      line255 + "\r\n" + line300 + "\r\n\r\n" +
      "Fehlt\r\n\r\n"
      "Fehlt verbunden\r\n\r\n\r\n\r\n"
      "Leer\r\n\r\n\r\n";
  EXPECT_EQ(ReadFile(dir / "wort.txt"), expected);
  EXPECT_EQ(out,
            " Bearbeite Datei: A.TXT\n Bearbeite Datei: B1.TXT\n Bearbeite Datei: C.TXT\n"
            " Bearbeite Datei: E.TXT\n Bearbeite Datei: FEHLT.TXT\n"
            " Bearbeite Datei: FEHLT.TXT\n Bearbeite Datei: LEER.TXT\n");
}

// Names on the command line are UTF-8: the project märz is found as
// MÄRZ.TRE, its linked ÜBUNG.TXT as Übung.txt, and the output is named in
// UTF-8 too.
TEST_F(ZwWordTest, NamesWithUmlautsOnTheCommandLine) {
  WriteFile(dir / "Übung.txt", "Text\r\n");
  WriteProject("M\x84RZ", {{1, "Eins",
                            "\x9A"
                            "BUNG.TXT"}});
  ASSERT_TRUE(fs::exists(dir / "MÄRZ.TRE"));
  std::string out;
  EXPECT_EQ(Run("märz Übersicht", out), 0);
  EXPECT_EQ(ReadFile(dir / "Übersicht.txt"), "Eins\r\n\r\nText\r\n\r\n");
  EXPECT_EQ(out,
            " Bearbeite Datei: \x9A"
            "BUNG.TXT\n");
}

TEST_F(ZwWordTest, ProjectsWithoutLinkedFilesGiveAnEmptyFile) {
  WriteProject("ohne", {{1, "Eins", ""}, {2, "Zwei", ""}});
  WriteProject("nichts", {});
  WriteFile(dir / "alt.txt", "alter Inhalt");
  for (const char* args : {"ohne alt", "nichts alt"}) {
    std::string out;
    EXPECT_EQ(Run(args, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::exists(dir / "alt.txt"));
    EXPECT_EQ(ReadFile(dir / "alt.txt"), "") << args;
    WriteFile(dir / "alt.txt", "alter Inhalt");
  }
}

TEST_F(ZwWordTest, OutputThatIsAFileOfTheProjectIsRefused) {
  WriteFile(dir / "ANHANG.TXT", "Anhang\r\n");
  WriteFile(dir / "vorwort.txt", "Vorwort\r\n");
  fs::create_symlink("vorwort.txt", dir / "link.txt");
  WriteProject("proj", {{1, "Vorwort", "VORWORT.TXT"}, {2, "Anhang", "ANHANG.TXT"}});
  const std::string tre = ReadFile(dir / "proj.tre");
  for (const char* output : {"anhang", "ANHANG", "Vorwort", "link", "./anhang"}) {
    SCOPED_TRACE(output);
    std::string out;
    EXPECT_EQ(Run(std::string("proj ") + output, out), 1);
    EXPECT_EQ(out,
              "Fehler: Die WORD-Datei w\x81rde eine Datei des Projektes \x81"
              "berschreiben\n");
  }
  EXPECT_EQ(ReadFile(dir / "ANHANG.TXT"), "Anhang\r\n");
  EXPECT_EQ(ReadFile(dir / "vorwort.txt"), "Vorwort\r\n");
  EXPECT_EQ(ReadFile(dir / "proj.tre"), tre);
  std::string out;
  EXPECT_EQ(Run("proj anhang2", out), 0);
}

TEST_F(ZwWordTest, OutputThatCannotBeCreatedIsReported) {
  WriteProject("proj", {{1, "Eins", "A.TXT"}});
  std::string out;
  EXPECT_EQ(Run("proj fehlt/wort", out), 1);
  EXPECT_EQ(out, "Fehler: Irgendwas hat nicht geklappt\n");
}

// In-process: a key pressed during the walk stops it after the current
// file; what was written stays and the file is closed.
TEST_F(ZwWordTest, KeyPressStopsTheWalk) {
  WriteFile(dir / "a.txt", "eins\r\n");
  WriteFile(dir / "b.txt", "zwei\r\n");
  WriteProject("proj", {{1, "A", "A.TXT"}, {1, "B", "B.TXT"}});
  const HeadlessSession session;
  const InFolder inDir(dir);

  TreeStoreHandle tree = TreeCreate();
  bool failed = !LoadTopics(tree.get(), "proj", tree->root);
  ASSERT_FALSE(failed);
  HeadlessPushKeys("x");
  EXPECT_TRUE(zwword::ExportProject(tree.get(), "wort.txt", false));
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(ReadFile(dir / "wort.txt"), "A\r\n\r\neins\r\n\r\n");
  EXPECT_EQ(ActiveWindow, nullptr);

  // Without a key the progress window lists each file; it is closed at the
  // end and the cleared screen stays.
  EXPECT_FALSE(zwword::ExportProject(tree.get(), "wort.txt", false));
  EXPECT_EQ(ReadFile(dir / "wort.txt"), "A\r\n\r\neins\r\n\r\nB\r\n\r\nzwei\r\n\r\n");
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c) ASSERT_EQ(PeekChar(c, r), ' ');
}

// A full disk: the program is not ended by the size limit; it reports the
// failure and the earlier export stays as it was.
TEST_F(ZwWordTest, FullDiskIsReportedAndTheOldExportStays) {
  WriteFile(dir / "a.txt", std::string(5000, 'a') + "\r\n");
  WriteProject("proj", {{1, "A", "A.TXT"}});
  WriteFile(dir / "wort.txt", "alter Export");
  std::string out;
  EXPECT_EQ(Run("proj wort", out, 2), 1);  // the failure, not the size limit, ends it
  EXPECT_EQ(out, " Bearbeite Datei: A.TXT\nFehler: Irgendwas hat nicht geklappt\n");
  EXPECT_EQ(ReadFile(dir / "wort.txt"), "alter Export");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 4u);  // the project, a.txt and the export
}

// An export that fails on a text it cannot read or on a full disk leaves
// no output: an earlier export of that name stays as it was, and no other
// file is left in the folder.
TEST_F(ZwWordTest, FailedExportLeavesNoOutput) {
  WriteFile(dir / "a.txt", std::string(5000, 'a') + "\r\n");
  if (!MakeReadErrorFile((dir / "FEHLER.TXT").string())) GTEST_SKIP() << "no /proc/self/mem";
  WriteProject("lesen", {{1, "A", "A.TXT"}, {1, "Fehler", "FEHLER.TXT"}, {1, "A", "A.TXT"}});
  WriteProject("voll", {{1, "A", "A.TXT"}});
  struct Case {
    const char* project;
    bool earlier;  // an earlier export of that name
    int limitBlocks;
  } cases[] = {{"lesen", false, 0}, {"lesen", true, 0}, {"voll", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + (c.earlier ? ", earlier export" : ""));
    if (c.earlier) WriteFile(dir / "wort.txt", "alter Export");
    std::string out;
    EXPECT_EQ(Run(std::string(c.project) + " wort", out, c.limitBlocks), 1);
    EXPECT_NE(out.find("Fehler: Irgendwas hat nicht geklappt\n"), std::string::npos) << out;
    EXPECT_TRUE(ReadFile(dir / "wort.txt") == (c.earlier ? "alter Export" : ""));
    EXPECT_EQ(fs::exists(dir / "wort.txt"), c.earlier);
    fs::remove(dir / "wort.txt");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 6u);  // the two projects and the two texts
  }
}

// Linked names that are a named pipe or an endless device are files that
// cannot be opened: they give nothing, and the program does not wait.
TEST_F(ZwWordTest, LinkedPipesAndDevicesAreFilesThatCannotBeOpened) {
  ASSERT_EQ(mkfifo((dir / "ROHR.TXT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "NULL.TXT");
  WriteProject("proj", {{1, "R", "ROHR.TXT"}, {1, "N", "NULL.TXT", true}});
  std::string out;
  EXPECT_EQ(Run("proj wort", out), 0);
  EXPECT_EQ(out, " Bearbeite Datei: ROHR.TXT\n Bearbeite Datei: NULL.TXT\n");
  EXPECT_EQ(ReadFile(dir / "wort.txt"), "R\r\n\r\nN\r\n\r\n\r\n\r\n");
}

// Lines far longer than a line buffer are copied through in pieces: the
// export is what the whole line gives, and a text without line ends takes
// no memory of its size.
TEST_F(ZwWordTest, LongLinesAreCopiedWholeInPieces) {
  std::string line;
  for (int i = 0; line.size() < 12000; ++i) line += "wort" + std::string(1 + i % 5, ' ');
  line.replace(4090, 10, std::string(10, ' '));  // a run of blanks across a piece boundary
  WriteFile(dir / "v.txt", line + "\r\n" + line);
  WriteFile(dir / "j.txt", line + "\r\n\r\n" + line);
  WriteProject("proj", {{1, "V", "V.TXT"}, {1, "J", "J.TXT", true}});
  std::string joined;
  for (const std::string& l : {line, std::string(), line}) AppendJoinedLine(joined, l);
  std::string out;
  EXPECT_EQ(Run("proj wort", out), 0);
  EXPECT_TRUE(ReadFile(dir / "wort.txt") == "V\r\n\r\n" + line + kCrLf + line + kCrLf + kCrLf +
                                                "J\r\n\r\n" + joined + "\r\n\r\n");

  if (!ZW_MEMORY_LIMITS) return;
  MakeHoleFile((dir / "leer.txt").string(), 32 << 20);
  WriteProject("proj", {{1, "L", "LEER.TXT", true}});
  fs::path cwd = fs::current_path();
  fs::current_path(dir);
  EXPECT_TRUE(WithinMemory(
      [] {
        TreeStoreHandle tree = TreeCreate();
        bool failed = !LoadTopics(tree.get(), "proj", tree->root);
        if (failed || zwword::ExportProject(tree.get(), "wort.txt", false)) _exit(5);
      },
      8 << 20));
  fs::current_path(cwd);
  EXPECT_GT(fs::file_size(dir / "wort.txt"), 32u << 20);
}

TEST(ZwWordPieces, JoinedLines) {
  struct {
    std::vector<std::string> lines;
    std::string out;
  } cases[] = {
      {{"a  b", "c"}, "a b c "},
      {{"Ende    ", "neu"}, "Ende neu "},
      {{"  vorn"}, " vorn "},
      {{"   "}, " "},
      {{"", ""}, "\r\n\r\n\r\n\r\n"},
      {{"a\t\tb"}, "a\t\tb "},
      // runs of blanks on and across the edges of sixteen characters
      {{std::string(15, 'x') + "  y z" + std::string(11, 'x') + "   w"},
       std::string(15, 'x') + " y z" + std::string(11, 'x') + " w "},
      {{std::string(31, 'x') + " " + std::string(20, 'y') + "  "},
       std::string(31, 'x') + " " + std::string(20, 'y') + " "},
  };
  for (const auto& c : cases) {
    std::string out;
    for (const std::string& l : c.lines) AppendJoinedLine(out, l);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
