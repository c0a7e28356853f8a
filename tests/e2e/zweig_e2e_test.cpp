// zweig as a user meets it: the built program in a real terminal (tmux),
// driven by keys, checked on the screen, in the files it leaves behind and
// in the state of the terminal after it has gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/host/cp437.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/e2e/tmux_terminal.h"
#include "zweig/output/formatter.h"

namespace {

namespace fs = std::filesystem;

// Runs the program given as $2 with the remaining arguments and TERM set to
// $1 ("-": unset), with its pid in zweig.pid, then reports how it ended and
// whether the terminal modes are back as they were before it started. The
// pane stays open afterwards so the screen can be read.
constexpr char kRunScript[] = R"sh(modes=$(stty -g)
term=$1
shift
if [ "$term" = "-" ]; then set -- env -u TERM "$@"; else set -- env TERM="$term" "$@"; fi
sh -c 'echo $$ > zweig.pid; exec "$@"' sh "$@"
echo "ZW-ENDE $?"
if [ "$(stty -g)" = "$modes" ]; then echo "ZW-TTY gleich"; else echo "ZW-TTY anders"; fi
exec sleep 3600
)sh";

// The tree window: the list starts in this column, on these rows.
constexpr int kListColumn = 2;
constexpr int kListFirstRow = 2;
constexpr int kListLastRow = 22;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BinDir() {
  const char* dir = std::getenv("ZW_BIN_DIR");
  return dir != nullptr && *dir != '\0' ? dir : ZW_BIN_DIR;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The files of folder whose name is name in any letter case.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (Lower(entry.path().filename().string()) == Lower(name)) found.push_back(entry.path());
  }
  return found;
}

// One topic of a project file: its level and its 185-byte record.
struct Topic {
  int level;
  std::string record;

  std::string Heading() const {
    return TopicHeading(*reinterpret_cast<const TopicRecord*>(record.data()));
  }
};

void CollectTopics(const TreeNode* node, int level, std::vector<Topic>& topics) {
  for (; node != nullptr; node = node->next) {
    topics.push_back({level, std::string(reinterpret_cast<const char*>(node->data), node->size)});
    CollectTopics(node->firstChild, level + 1, topics);
  }
}

// The topics of pathAndName.tre / .tin in pre-order, read with the project
// reader.
std::vector<Topic> ReadProject(const std::string& pathAndName, bool& failed) {
  std::vector<Topic> topics;
  TreeStoreHandle tree = TreeCreate();
  failed = tree == nullptr;
  if (failed) return topics;
  failed = !LoadTopics(tree.get(), pathAndName, tree->root);
  CollectTopics(tree->root->firstChild, 1, topics);
  return topics;
}

std::vector<std::pair<int, std::string>> Outline(const std::vector<Topic>& topics) {
  std::vector<std::pair<int, std::string>> outline;
  for (const Topic& topic : topics) outline.emplace_back(topic.level, topic.Heading());
  return outline;
}

// The row of the highlighted line of the tree view's list: among the rows
// that show a line, the one drawn in a style of its own; -1 if none is.
int SelectedRow(const Screen& screen) {
  std::vector<int> rows;
  for (int row = kListFirstRow; row <= kListLastRow; ++row) {
    if (screen.At(row, kListColumn).glyph != " ") rows.push_back(row);
  }
  if (rows.size() == 1) return rows.front();
  for (int row : rows) {
    const CellStyle& style = screen.At(row, kListColumn).style;
    const auto same = std::count_if(rows.begin(), rows.end(), [&](int other) {
      return screen.At(other, kListColumn).style == style;
    });
    if (same == 1) return row;
  }
  return -1;
}

// A click of the left button (press and release) on a 1-based cell, as a
// terminal reports it in the SGR form.
std::string ClickReport(int col, int row) {
  const std::string cell = std::to_string(col) + ";" + std::to_string(row);
  return "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m";
}

bool ShowsDesktop(const Screen& screen) {
  return screen.Contains("\u2550") || screen.Contains("\u2591");  // ═ frames, ░ background
}

class ZweigE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::Available()) {
      GTEST_SKIP() << "tmux is not installed: the end-to-end tests run zweig inside tmux";
    }
    zweig_ = BinDir() + "/zweig";
    ASSERT_TRUE(fs::exists(zweig_)) << "zweig is not built: " << zweig_;
    char pattern[] = "/tmp/zw_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ / "run.sh") << kRunScript;
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Starts zweig with the given arguments (already quoted for sh) and TERM
  // ("-": unset).
  testing::AssertionResult StartZweig(TmuxTerminal& term, const std::string& arguments = "",
                                      const std::string& type = "xterm-256color") {
    if (!term.Start(folder_.string(),
                    "sh run.sh " + ShellQuote(type) + " " + ShellQuote(zweig_) + " " + arguments)) {
      return testing::AssertionFailure() << "tmux did not start a session";
    }
    const std::string size = term.PaneFormat("#{pane_width}x#{pane_height}");
    if (size != "80x25") return testing::AssertionFailure() << "pane size " << size;
    return testing::AssertionSuccess();
  }

  static testing::AssertionResult Await(TmuxTerminal& term, const std::string& what,
                                        const std::function<bool(const Screen&)>& condition) {
    Screen last;
    if (term.WaitFor(condition, last)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waited in vain for " << what << "; the screen:\n"
                                       << last.Text();
  }
  static testing::AssertionResult AwaitText(TmuxTerminal& term, const std::string& text) {
    return Await(term, "\"" + text + "\"", [&](const Screen& s) { return s.Contains(text); });
  }
  static testing::AssertionResult AwaitGone(TmuxTerminal& term, const std::string& text) {
    return Await(term, "\"" + text + "\" to go",
                 [&](const Screen& s) { return !s.Contains(text); });
  }
  static testing::AssertionResult AwaitMainMenu(TmuxTerminal& term) {
    return Await(term, "the desktop with the main menu", [](const Screen& s) {
      return s.Row(0).starts_with(" ZWEIGWERK") && s.Row(24).starts_with(" Frei ") &&
             s.Contains(" Haupt-Men\u00fc ");
    });
  }

  // Waits until the program has ended and the shell has reported on it
  // ("ZW-ENDE <exit status>", then whether the terminal modes are back).
  static testing::AssertionResult AwaitEnd(TmuxTerminal& term, Screen& screen) {
    if (!term.WaitFor([](const Screen& s) { return s.Contains("ZW-TTY"); }, screen)) {
      return testing::AssertionFailure() << "zweig did not end; the screen:\n" << screen.Text();
    }
    return testing::AssertionSuccess();
  }

  // From the tree view of a project left unsaved: Esc, "Beenden", J, and
  // the program ends with status 0.
  static testing::AssertionResult QuitFromTreeView(TmuxTerminal& term) {
    term.Keys({"Escape"});
    if (auto menu = AwaitMainMenu(term); !menu) return menu;
    term.Keys({"b"});
    if (auto asked = AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"); !asked) return asked;
    term.Keys({"j"});
    Screen screen;
    if (auto ended = AwaitEnd(term, screen); !ended) return ended;
    if (!screen.Contains("ZW-ENDE 0\n")) {
      return testing::AssertionFailure() << "zweig did not end with 0:\n" << screen.Text();
    }
    return testing::AssertionSuccess();
  }

  // Moves the highlight of the tree view's list onto the line showing text.
  static testing::AssertionResult SelectLine(TmuxTerminal& term, const std::string& text) {
    const Screen screen = term.Capture();
    const int target = screen.FindRow(text);
    const int selected = SelectedRow(screen);
    if (target < 0 || selected < 0) {
      return testing::AssertionFailure() << "no line \"" << text << "\" or no highlighted line:\n"
                                         << screen.Text();
    }
    if (target != selected) {
      term.Keys(
          std::vector<std::string>(std::abs(target - selected), target > selected ? "Down" : "Up"));
    }
    return Await(term, "the highlight on \"" + text + "\"",
                 [&](const Screen& s) { return SelectedRow(s) == target; });
  }

  // Copies the example project into the test's folder; its topics.
  std::vector<Topic> CopyExample() {
    const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::directory_iterator(examples)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".TRE" || ext == ".TIN" || ext == ".TXT") {
        fs::copy_file(entry.path(), folder_ / entry.path().filename());
      }
    }
    bool failed = false;
    std::vector<Topic> topics = ReadProject((examples / "IMKEREI").string(), failed);
    EXPECT_FALSE(failed);
    return topics;
  }

  std::string zweig_;
  fs::path folder_;
};

TEST_F(ZweigE2eTest, FirstStartEndsCleanlyAndTheColourSchemeIsRemembered) {
  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term));
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"b"});  // nothing loaded: no question
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
    EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
    EXPECT_FALSE(ShowsDesktop(screen)) << screen.Text();
  }
  ASSERT_TRUE(fs::exists(folder_ / "zweig.opt"));
  EXPECT_EQ(fs::file_size(folder_ / "zweig.opt"), 2073u);

  CellStyle blueMoon;
  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term));
    ASSERT_TRUE(AwaitMainMenu(term));
    const CellStyle before = term.Capture().At(1, 0).style;  // the desktop background
    term.Keys({"s"});
    ASSERT_TRUE(AwaitText(term, "\u00dcber die Autoren"));
    term.Keys({"f"});
    ASSERT_TRUE(AwaitText(term, "Blue-Moon"));
    term.Keys({"b"});
    ASSERT_TRUE(Await(term, "the main menu alone again", [](const Screen& s) {
      return s.Contains(" Haupt-Men\u00fc ") && !s.Contains("Blue-Moon") &&
             !s.Contains("\u00dcber die Autoren");
    }));
    blueMoon = term.Capture().At(1, 0).style;
    EXPECT_NE(blueMoon, before) << "the desktop was not redrawn in other colours";
    term.Keys({"b"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  }
  const std::string options = ReadBytes(folder_ / "zweig.opt");
  ASSERT_EQ(options.size(), 2073u);
  EXPECT_EQ(options[265], 2);  // the colour scheme

  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term));
    ASSERT_TRUE(AwaitMainMenu(term));
    EXPECT_EQ(term.Capture().At(1, 0).style, blueMoon) << "the next start is not in Blue-Moon";
    term.Keys({"b"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
  }
}

// A search path typed through the UTF-8 terminal names the folder in
// UTF-8: "D L" lists its projects (MÄRZ.TRE, not the CP437-named file of an
// earlier build, which it could not show), and a project named on the
// command line in UTF-8 is found there and saved under UTF-8 names.
TEST_F(ZweigE2eTest, SearchPathAndProjectNamesWithUmlauts) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  const fs::path umlauts = folder_ / "Grüße Ordner";
  fs::create_directory(umlauts);
  for (const auto& entry : fs::directory_iterator(examples)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".TXT") fs::copy_file(entry.path(), umlauts / entry.path().filename());
    if (ext == ".TRE" || ext == ".TIN") fs::copy_file(entry.path(), umlauts / ("MÄRZ" + ext));
  }
  std::ofstream(umlauts / "\x84LT.TRE") << "x";

  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term));
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"d", "p"});
    ASSERT_TRUE(AwaitText(term, "Globaler Pfad:"));
    term.Type(umlauts.string() + "/");
    ASSERT_TRUE(AwaitText(term, "Gr\u00fc\u00dfe Ordner/"));
    term.Keys({"Enter"});
    ASSERT_TRUE(AwaitGone(term, " Pfad ausw\u00e4hlen "));
    term.Keys({"d", "l"});
    ASSERT_TRUE(AwaitText(term, " Datei-Liste "));
    ASSERT_TRUE(AwaitText(term, "\u2551 M\u00c4RZ.TRE "));
    EXPECT_FALSE(term.Capture().Contains("LT.TRE")) << term.Capture().Text();
    term.Keys({"Enter"});
    ASSERT_TRUE(AwaitGone(term, " Datei-Liste "));
    term.Keys({"a", "p"});
    ASSERT_TRUE(AwaitText(term, "\u2551 M\u00c4RZ "));
    ASSERT_TRUE(AwaitText(term, "Vorwort"));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"b"});
    ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
    term.Keys({"j"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  }
  // zweig.opt keeps the path in CP437, as every string of it.
  const std::string options = ReadBytes(folder_ / "zweig.opt");
  ASSERT_EQ(options.size(), 2073u);
  const std::string path = folder_.string() +
                           "/Gr\x81\xE1"
                           "e Ordner/";
  EXPECT_EQ(options.substr(266, 1 + path.size()), static_cast<char>(path.size()) + path);

  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, ShellQuote("m\u00e4rz")));
    ASSERT_TRUE(AwaitText(term, "\u2551 M\u00e4RZ "));  // upper case as typed names are
    ASSERT_TRUE(AwaitText(term, "Vorwort"));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"d", "s"});
    ASSERT_TRUE(Await(term, "the backups", [&](const Screen&) {
      return fs::exists(umlauts / "M\u00c4RZ.TRB") && fs::exists(umlauts / "M\u00c4RZ.TIB");
    }));
    term.Keys({"b"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  }
  EXPECT_EQ(FilesNamed(umlauts, "M\u00c4RZ.TRE").size(), 1u);
}

TEST_F(ZweigE2eTest, OutlineEditedByKeysIsSavedWithBackups) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(examples)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".TRE" || ext == ".TIN" || ext == ".TXT") {
      fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
  }
  bool failed = false;
  const std::vector<Topic> original = ReadProject((examples / "IMKEREI").string(), failed);
  ASSERT_FALSE(failed);

  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term, "IMKEREI"));
  ASSERT_TRUE(Await(term, "the tree of the example project", [](const Screen& s) {
    return s.Contains(" Projekt-Baum ") && s.Contains("\u2551 IMKEREI ") &&
           s.Contains("\u2551 \u251c\u2500\u2500\u2500Vorwort ") &&
           s.Contains("\u2551 \u2502   \u251c\u2500\u2500\u2500Die K\u00f6nigin ") &&
           s.Contains(
               "\u2551 \u2502   \u2502   \u2514\u2500\u2500\u2500Schleudern und Abf\u00fcllen ") &&
           s.Contains("\u2551 \u2514\u2500\u2500\u2500Anhang: Werkzeug und Bezugsquellen ");
  }));

  // A new chapter after "Vorwort".
  ASSERT_TRUE(SelectLine(term, "Vorwort"));
  term.Keys({"E"});
  ASSERT_TRUE(AwaitText(term, "(K)apitel oder (U)nterkapitel?"));
  term.Keys({"k"});
  ASSERT_TRUE(AwaitText(term, "Info-Text"));
  term.Type("Bienenwachs f\u00fcr Kerzen");
  ASSERT_TRUE(AwaitText(term, "Info-Text Bienenwachs f\u00fcr Kerzen"));
  term.Keys({"Enter"});
  ASSERT_TRUE(AwaitText(term, "\u2551 \u251c\u2500\u2500\u2500Bienenwachs f\u00fcr Kerzen "));

  // "Sommer und Honigernte" with its sub-chapter becomes the last chapter.
  ASSERT_TRUE(SelectLine(term, "Sommer und Honigernte"));
  term.Keys({"V"});
  ASSERT_TRUE(AwaitText(term, "um neue Position zu w\u00e4hlen"));
  ASSERT_TRUE(SelectLine(term, "Anhang: Werkzeug"));
  term.Keys({"Enter"});
  ASSERT_TRUE(AwaitText(term, "(K)apitel oder (U)nterkapitel?"));
  term.Keys({"k"});
  ASSERT_TRUE(Await(term, "the moved chapter at the end", [](const Screen& s) {
    const int row = s.FindRow("\u2551 \u2514\u2500\u2500\u2500Sommer und Honigernte ");
    return row > 0 && s.Row(row + 1).starts_with(
                          "\u2551     \u2514\u2500\u2500\u2500Schleudern und Abf\u00fcllen ");
  }));

  // "Krankheiten" goes with both its sub-chapters.
  ASSERT_TRUE(SelectLine(term, "Krankheiten"));
  term.Keys({"L"});
  ASSERT_TRUE(AwaitText(term, "Sind Sie sicher (J/N)?"));
  term.Keys({"J"});
  ASSERT_TRUE(AwaitGone(term, "Varroamilbe"));

  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"d"});
  ASSERT_TRUE(AwaitText(term, "Projekt speichern"));
  term.Keys({"s"});
  ASSERT_TRUE(AwaitGone(term, "Projekt speichern"));
  term.Keys({"b"});  // saved: no question
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();

  const std::vector<Topic> saved = ReadProject((folder_ / "IMKEREI").string(), failed);
  ASSERT_FALSE(failed);
  const std::string newHeading = "Bienenwachs f\x81r Kerzen";
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "Vorwort"},
      {1, newHeading},
      {1, "Das Bienenvolk"},
      {2, "Die K\x94nigin"},
      {2, "Arbeiterinnen und Drohnen"},
      {1, "Das Bienenjahr"},
      {2, "Fr\x81hjahr"},
      {2, "Herbst und Winter"},
      {1, "Anhang: Werkzeug und Bezugsquellen"},
      {1, "Sommer und Honigernte"},
      {2, "Schleudern und Abf\x81llen"},
  };
  ASSERT_EQ(Outline(saved), expected);

  // Every record travels unchanged; the new one has the defaults.
  std::map<std::string, std::string> originalRecords;
  for (const Topic& topic : original) originalRecords[topic.Heading()] = topic.record;
  const TopicRecord fresh = NewTopicRecord(newHeading);
  originalRecords[newHeading] = std::string(reinterpret_cast<const char*>(&fresh), sizeof fresh);
  for (const Topic& topic : saved) {
    EXPECT_TRUE(topic.record == originalRecords[topic.Heading()])
        << "record of \"" << topic.Heading() << "\" changed";
  }

  // One spelling of each project file, and backups equal to the originals.
  for (const auto& [current, backup] :
       {std::pair{"IMKEREI.TRE", "IMKEREI.TRB"}, std::pair{"IMKEREI.TIN", "IMKEREI.TIB"}}) {
    EXPECT_EQ(FilesNamed(folder_, current).size(), 1u) << current;
    const std::vector<fs::path> backups = FilesNamed(folder_, backup);
    ASSERT_EQ(backups.size(), 1u) << backup;
    EXPECT_TRUE(ReadBytes(backups.front()) == ReadBytes(examples / current)) << backup;
  }
}

TEST_F(ZweigE2eTest, GlobalSearchOpensHitsAndGlobalFormattingRewritesTheTexts) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(examples)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".TRE" || ext == ".TIN" || ext == ".TXT") {
      fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
  }
  // What formatting with the global defaults (63, no indent, justified)
  // makes of one text, worked out beside the project.
  fs::create_directory(folder_ / "soll");
  fs::copy_file(examples / "SOMMER.TXT", folder_ / "soll" / "SOMMER.TXT");
  ASSERT_TRUE(FormatFile((folder_ / "soll").string() + "/", "SOMMER.TXT", 63, 0, 'B'));
  const std::string formatted = ReadBytes(folder_ / "soll" / "SOMMER.TXT");
  ASSERT_NE(formatted, ReadBytes(examples / "SOMMER.TXT"));

  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term, "IMKEREI"));
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));

  // "Honig" as a whole word, case ignored (the options' defaults).
  term.Keys({"a"});
  ASSERT_TRUE(AwaitText(term, "Globale Suche"));
  term.Keys({"s"});
  ASSERT_TRUE(AwaitText(term, " Such-Optionen "));
  term.Type("Honig");
  term.Keys({"Enter"});
  const std::string first = "SOMMER.TXT: GEERNTET WIRD NUR REIFER HONIG: DIE WABEN";
  const std::string third = "SCHLEUD.TXT: HONIG ENTSTEHT DURCH T\u00c4GLICHES R\u00dcHREN";
  ASSERT_TRUE(Await(term, "the three hits", [&](const Screen& s) {
    return s.Contains(" Fundstellen-Liste ") && s.Row(2).find(first) != std::string::npos &&
           s.Row(3).find("SCHLEUD.TXT: SCHLEUDER AUSGESCHLEUDERT. DER HONIG") !=
               std::string::npos &&
           s.Row(4).find(third) != std::string::npos && s.Row(5).find(".TXT:") == std::string::npos;
  }));

  // The first hit in the editor at its line and column, left unsaved.
  term.Keys({"Enter"});
  ASSERT_TRUE(Await(term, "the editor at the first hit", [](const Screen& s) {
    return s.Contains(" SOMMER.TXT ") && s.Row(2).find("Zeile 7 ") != std::string::npos &&
           s.Row(2).find("Spalte 26 ") != std::string::npos;
  }));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
  term.Keys({"n"});
  ASSERT_TRUE(Await(term, "the list again, on the first hit", [&](const Screen& s) {
    return s.Contains(" Fundstellen-Liste ") && !s.Contains(" SOMMER.TXT ") &&
           s.At(2, 2).style != s.At(3, 2).style && s.At(3, 2).style == s.At(4, 2).style;
  }));

  // Another one, two lines further down.
  term.Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(Await(term, "the editor at the third hit", [](const Screen& s) {
    return s.Contains(" SCHLEUD.TXT ") && s.Row(2).find("Zeile 8 ") != std::string::npos &&
           s.Row(2).find("Spalte 1 ") != std::string::npos;
  }));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
  term.Keys({"n"});
  ASSERT_TRUE(AwaitText(term, " Fundstellen-Liste "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitGone(term, " Fundstellen-Liste "));
  ASSERT_TRUE(AwaitMainMenu(term));
  EXPECT_TRUE(ReadBytes(folder_ / "SOMMER.TXT") == ReadBytes(examples / "SOMMER.TXT"));

  // Every text is formatted, once the question is answered.
  term.Keys({"a"});
  ASSERT_TRUE(AwaitText(term, "Globales Formatieren"));
  term.Keys({"f"});
  ASSERT_TRUE(AwaitText(term, "Sind Sie sicher (J/N)?"));
  term.Keys({"j"});
  ASSERT_TRUE(AwaitGone(term, "Sind Sie sicher (J/N)?"));
  ASSERT_TRUE(Await(term, "the formatted text on disk", [&](const Screen& s) {
    return !s.Contains("Aktuelle Datei") && ReadBytes(folder_ / "SOMMER.TXT") == formatted;
  }));
  ASSERT_TRUE(AwaitMainMenu(term));
  EXPECT_FALSE(term.Capture().Contains("konnte nicht beendet werden"));

  // The formatted text in the editor, from the tree view.
  term.Keys({"a"});
  ASSERT_TRUE(AwaitText(term, "Projekt bearbeiten"));
  term.Keys({"p"});
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  ASSERT_TRUE(SelectLine(term, "Sommer und Honigernte"));
  term.Keys({"D"});
  // The first line of the second paragraph, as the formatter wrote it.
  const std::size_t paragraph = formatted.find("Im Mai");
  const std::string shown =
      Cp437ToUtf8(formatted.substr(paragraph, formatted.find("\r\n", paragraph) - paragraph));
  ASSERT_TRUE(Await(term, "the formatted text in the editor", [&](const Screen& s) {
    return s.Contains(" SOMMER.TXT ") && s.Contains("\u2551" + shown);
  }));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
  term.Keys({"n"});
  ASSERT_TRUE(AwaitGone(term, " SOMMER.TXT "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"b"});
  ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
  term.Keys({"j"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
}

// A paste is text: in a field its first line, and none of it confirms,
// deletes or leaves anything.
TEST_F(ZweigE2eTest, PastedLinesAreTextNotCommands) {
  CopyExample();
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term, "IMKEREI"));
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));

  // The parameters of a chapter with two sub-chapters: the paste that once
  // closed the form and then deleted the chapter ("L", "j").
  ASSERT_TRUE(SelectLine(term, "Krankheiten"));
  term.Keys({"P"});
  ASSERT_TRUE(AwaitText(term, " Parameter "));
  term.Paste("Teil Zwei\nLjubljana\n");
  ASSERT_TRUE(AwaitText(term, " Teil Zwei "));
  EXPECT_TRUE(term.Capture().Contains(" Parameter ")) << "the paste left the form";
  term.Keys({"Enter"});
  ASSERT_TRUE(AwaitGone(term, " Parameter "));
  ASSERT_TRUE(Await(term, "the chapter renamed, with its sub-chapters", [](const Screen& s) {
    const int row = s.FindRow("\u251c\u2500\u2500\u2500Teil Zwei ");
    return row > 0 && s.Row(row + 1).find("Die Varroamilbe") != std::string::npos &&
           s.Row(row + 2).find("Faulbrut und andere Seuchen") != std::string::npos;
  }));

  // The prompt for a new topic's heading takes the first line alone.
  term.Keys({"E"});
  ASSERT_TRUE(AwaitText(term, "(K)apitel oder (U)nterkapitel?"));
  term.Keys({"k"});
  ASSERT_TRUE(AwaitText(term, "Info-Text"));
  term.Paste("Neu\nE\nk\nL\nj\n");
  ASSERT_TRUE(AwaitText(term, "Info-Text Neu"));
  term.Keys({"Enter"});
  ASSERT_TRUE(AwaitText(term, "\u2500\u2500\u2500Neu "));

  // In the tree view a paste does nothing at all.
  term.Paste("LjJ\n");
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"d", "s", "b"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();

  bool failed = false;
  const std::vector<Topic> saved = ReadProject((folder_ / "IMKEREI").string(), failed);
  ASSERT_FALSE(failed);
  const auto outline = Outline(saved);
  const std::vector<std::pair<int, std::string>> disease = {
      {1, "Teil Zwei"}, {2, "Die Varroamilbe"}, {2, "Faulbrut und andere Seuchen"}};
  EXPECT_NE(std::search(outline.begin(), outline.end(), disease.begin(), disease.end()),
            outline.end());
  EXPECT_EQ(std::count(outline.begin(), outline.end(), std::pair<int, std::string>{1, "Neu"}), 1);
  EXPECT_EQ(outline.size(), 14u);  // the 13 topics of the example and the new one
}

// The mouse as a user's terminal gives it through tmux: a click on an item
// chooses it, in the main menu and its sub-menus; once zweig has ended, the
// terminal reports no mouse any more.
// The shipped external menu exports the open project as a book: its PDF
// entry runs zwpdf (zwexport under that name, found on the PATH), which
// writes IMKEREI.pdf beside the project, and zweig goes on.
TEST_F(ZweigE2eTest, ExternalMenuExportsTheProjectAsABook) {
  CopyExample();
  fs::copy_file(fs::path(ZW_SOURCE_DIR) / "examples" / "user.mnu", folder_ / "user.mnu");
  TmuxTerminal term;
  ASSERT_TRUE(term.Start(folder_.string(), "PATH=\"$PATH\":" + ShellQuote(BinDir()) +
                                               " sh run.sh xterm-256color " + ShellQuote(zweig_) +
                                               " IMKEREI"));
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"e"});
  ASSERT_TRUE(AwaitText(term, " PDF-Export "));
  EXPECT_TRUE(term.Capture().Contains(" DOCX-Export "));
  term.Keys({"p"});
  ASSERT_TRUE(Await(term, "the main menu after the export", [this](const Screen& s) {
    return fs::exists(folder_ / "IMKEREI.pdf") && s.Contains(" Haupt-Men\u00fc ") &&
           !s.Contains(" PDF-Export ");
  }));
  const std::string pdf = ReadBytes(folder_ / "IMKEREI.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  term.Keys({"b"});
  ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
  term.Keys({"j"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
}

TEST_F(ZweigE2eTest, AClickChoosesAMenuItem) {
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term));
  ASSERT_TRUE(AwaitMainMenu(term));
  EXPECT_EQ(term.PaneFormat("#{mouse_standard_flag} #{mouse_sgr_flag}"), "1 1");
  const CellStyle before = term.Capture().At(1, 0).style;  // the desktop background
  auto clickOn = [&term](const std::string& text) {
    const Screen screen = term.Capture();
    const int row = screen.FindRow(text);
    if (row < 0) return testing::AssertionFailure() << "no \"" << text << "\"\n" << screen.Text();
    const std::string line = screen.Row(row);
    int col = 1;  // the cell of the text's first character
    for (std::size_t i = 0; i < line.find(text); ++i) col += (line[i] & 0xC0) != 0x80;
    if (!term.Mouse(ClickReport(col, row + 1))) {
      return testing::AssertionFailure() << "no tmux client to click with";
    }
    return testing::AssertionSuccess();
  };
  ASSERT_TRUE(clickOn("Sonstiges"));
  ASSERT_TRUE(AwaitText(term, "\u00dcber die Autoren"));
  ASSERT_TRUE(clickOn("Farb-Men\u00fc"));
  ASSERT_TRUE(AwaitText(term, "Blue-Moon"));
  ASSERT_TRUE(clickOn("Blue-Moon"));
  ASSERT_TRUE(Await(term, "the main menu alone again", [](const Screen& s) {
    return s.Contains(" Haupt-Men\u00fc ") && !s.Contains("Blue-Moon") &&
           !s.Contains("\u00dcber die Autoren");
  }));
  EXPECT_NE(term.Capture().At(1, 0).style, before) << "the colour scheme was not chosen";
  ASSERT_TRUE(clickOn("Beenden"));
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
  EXPECT_EQ(term.PaneFormat("#{mouse_standard_flag} #{mouse_sgr_flag}"), "0 0");
}

// In the tree view a double click opens the topic's text, and a single
// click on the highlighted line the function menu, once no second click
// follows: tmux's clicks arrive as a terminal's, timed as a hand times them.
TEST_F(ZweigE2eTest, DoubleClickOpensATextAndAClickOnTheHighlightedLineTheMenu) {
  CopyExample();
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term, "IMKEREI"));
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  const int row = term.Capture().FindRow("Vorwort");
  ASSERT_GT(row, 0);
  const int col = 10;
  ASSERT_TRUE(term.Mouse(ClickReport(col, row + 1)));
  ASSERT_TRUE(Await(term, "the highlight on Vorwort",
                    [&](const Screen& s) { return SelectedRow(s) == row; }));
  EXPECT_FALSE(term.Capture().Contains(" Funktionen "));
  ASSERT_TRUE(term.Mouse(ClickReport(col, row + 1)));
  ASSERT_TRUE(AwaitText(term, " Funktionen "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitGone(term, " Funktionen "));
  ASSERT_TRUE(term.Mouse(ClickReport(col, row + 1) + ClickReport(col, row + 1)));
  ASSERT_TRUE(AwaitText(term, " VORWORT.TXT "));
  EXPECT_FALSE(term.Capture().Contains(" Funktionen "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
  term.Keys({"n"});
  ASSERT_TRUE(AwaitGone(term, "Speichern (J/N)?"));
  ASSERT_TRUE(QuitFromTreeView(term));
}

// A terminal type this machine has no description of (or none at all) runs
// with an xterm description; one that cannot place the cursor is refused.
// Terminals without an alternate screen (the Linux console, vt100) are
// cleared on the way out.
TEST_F(ZweigE2eTest, TerminalTypes) {
  for (const std::string type : {"zw-unbekanntes-terminal", "-", "linux", "vt100"}) {
    SCOPED_TRACE(type);
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "", type));
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"b"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
    EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
    EXPECT_FALSE(ShowsDesktop(screen)) << screen.Text();
    EXPECT_EQ(screen.FindRow("ZW-ENDE"), 0) << screen.Text();
    EXPECT_FALSE(screen.Contains("$<")) << "terminfo padding sent as text";
  }
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term, "", "dumb"));
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains(
      "zweig: TERM=dumb kann keinen Cursor setzen; bitte TERM=xterm-256color nehmen.\nZW-ENDE 1\n"))
      << screen.Text();
  EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
}

TEST_F(ZweigE2eTest, TerminalIsRestoredWhenTerminated) {
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term));
  ASSERT_TRUE(AwaitMainMenu(term));
  const std::string pid = ReadBytes(folder_ / "zweig.pid");
  ASSERT_GT(std::atoi(pid.c_str()), 1) << pid;
  ASSERT_EQ(kill(std::atoi(pid.c_str()), SIGTERM), 0);

  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
  EXPECT_FALSE(ShowsDesktop(screen)) << screen.Text();
}

TEST_F(ZweigE2eTest, HeadingNumbersFollowAnInsertedChapterAndAreRemembered) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().filename().string().front() != '.') {
      fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
  }
  const std::string tee = "\u251c\u2500\u2500\u2500";
  const std::string bar = "\u2502   ";
  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "IMKEREI"));
    ASSERT_TRUE(AwaitText(term, "\u2551 " + tee + "Vorwort "));
    term.Keys({"F2"});
    ASSERT_TRUE(AwaitText(term, "\u2551 " + tee + "1 Vorwort "));
    ASSERT_TRUE(AwaitText(term, "\u2551 " + bar + tee + "2.1 Die K\u00f6nigin "));

    ASSERT_TRUE(SelectLine(term, "1 Vorwort"));
    term.Keys({"E"});
    ASSERT_TRUE(AwaitText(term, "(K)apitel oder (U)nterkapitel?"));
    term.Keys({"k"});
    ASSERT_TRUE(AwaitText(term, "Info-Text"));
    term.Type("Honig verkaufen");
    term.Keys({"Enter"});
    ASSERT_TRUE(Await(term, "the chapters after the new one renumbered", [&](const Screen& s) {
      return s.Contains("\u2551 " + tee + "2 Honig verkaufen ") &&
             s.Contains("\u2551 " + tee + "3 Das Bienenvolk ") &&
             s.Contains("\u2551 " + bar + tee + "3.1 Die K\u00f6nigin ") &&
             s.Contains("\u2551 \u2514\u2500\u2500\u25006 Anhang: Werkzeug");
    }));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"b"});
    ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
    term.Keys({"j"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  }
  EXPECT_EQ(fs::file_size(folder_ / "zweig.opt"), 2073u);
  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "IMKEREI"));
    ASSERT_TRUE(AwaitText(term, "\u2551 " + tee + "1 Vorwort "));
  }
}

TEST_F(ZweigE2eTest, HungUpSessionOpensAgainWithItsCopiesOfferedByName) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  for (const char* name : {"IMKEREI.TRE", "IMKEREI.TIN", "VORWORT.TXT"}) {
    fs::copy_file(examples / name, folder_ / name);
  }
  const std::string original = ReadBytes(folder_ / "VORWORT.TXT");
  const fs::path copy = folder_ / "VORWORT.TXT.~ZW";
  const std::string typed = "Neuer Anfang. Zweite Zeile\r\nEnde" + original;
  {
    // No zweig.opt yet: the project named on the command line is
    // remembered as soon as it is loaded.
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "IMKEREI"));
    ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
    term.Keys({"e", "u"});
    ASSERT_TRUE(AwaitText(term, "Info-Text"));
    term.Type("Neu");
    term.Keys({"Enter"});
    ASSERT_TRUE(AwaitText(term, "Neu"));
    ASSERT_TRUE(SelectLine(term, "Vorwort"));
    term.Keys({"d"});
    ASSERT_TRUE(AwaitText(term, " VORWORT.TXT "));
    term.Type("Neuer Anfang.");
    // A pause of the keyboard writes the copy.
    ASSERT_TRUE(Await(term, "the recovery copy", [&](const Screen&) {
      return ReadBytes(copy) == "Neuer Anfang." + original;
    }));
    term.Type(" Zweite Zeile");
    term.Keys({"Enter"});
    term.Type("Ende");
    ASSERT_TRUE(AwaitText(term, "EndeVorwort"));
    const int pid = std::atoi(ReadBytes(folder_ / "zweig.pid").c_str());
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, SIGHUP), 0);  // no pause: the hang-up itself writes the copy
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE 129\n")) << screen.Text();  // ended by SIGHUP
    EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
  }
  EXPECT_TRUE(ReadBytes(copy) == typed);
  EXPECT_TRUE(ReadBytes(folder_ / "VORWORT.TXT") == original);
  EXPECT_TRUE(fs::exists(folder_ / "IMKEREI.TRE.~ZW"));

  // zweig without arguments: the project opens, its copy is offered by its
  // name, then the text's, and J opens the text in the editor.
  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term));
  ASSERT_TRUE(AwaitText(term,
                        "Projekt IMKEREI: Sicherungskopie mit ungespeicherten \u00c4nderungen "
                        "gefunden."));
  term.Keys({"j"});
  ASSERT_TRUE(AwaitText(term,
                        "Text VORWORT.TXT: Sicherungskopie mit ungespeicherten \u00c4nderungen "
                        "gefunden."));
  EXPECT_TRUE(term.Capture().Contains("\u2500Neu")) << "the tree from the copy behind it";
  term.Keys({"j"});
  ASSERT_TRUE(AwaitText(term, "Neuer Anfang. Zweite Zeile"));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
  term.Keys({"j"});
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  EXPECT_TRUE(ReadBytes(folder_ / "VORWORT.TXT") == typed);
  EXPECT_FALSE(fs::exists(copy));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"d"});
  ASSERT_TRUE(AwaitText(term, "Projekt speichern"));
  term.Keys({"s"});
  ASSERT_TRUE(AwaitGone(term, "Projekt speichern"));
  term.Keys({"b"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  EXPECT_FALSE(fs::exists(folder_ / "IMKEREI.TRE.~ZW"));
  bool failed = false;
  const std::vector<Topic> topics = ReadProject((folder_ / "IMKEREI").string(), failed);
  ASSERT_FALSE(failed);
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().Heading(), "Neu");
}

// A second zweig opening the text that the first one is editing finds the
// first one's copy in use: it is neither offered nor removed nor written
// over, and is offered once the first one has gone.
TEST_F(ZweigE2eTest, SecondZweigLeavesTheCopyOfTheFirstAlone) {
  CopyExample();
  const std::string original = ReadBytes(folder_ / "VORWORT.TXT");
  const fs::path copy = folder_ / "VORWORT.TXT.~ZW";
  const auto openVorwort = [&](TmuxTerminal& term) {
    EXPECT_TRUE(StartZweig(term, "IMKEREI"));
    EXPECT_TRUE(AwaitText(term, " Projekt-Baum "));
    EXPECT_TRUE(SelectLine(term, "Vorwort"));
    term.Keys({"d"});
  };
  TmuxTerminal first;
  openVorwort(first);
  ASSERT_TRUE(AwaitText(first, " VORWORT.TXT "));
  const int firstPid = std::atoi(ReadBytes(folder_ / "zweig.pid").c_str());
  ASSERT_GT(firstPid, 1);
  first.Type("Erste.");
  ASSERT_TRUE(Await(first, "the first one's copy",
                    [&](const Screen&) { return ReadBytes(copy) == "Erste." + original; }));
  {
    TmuxTerminal second;
    openVorwort(second);
    ASSERT_TRUE(AwaitText(second, "VORWORT.TXT.~ZW wird von einem anderen Programm benutzt"));
    second.Keys({"Enter"});
    ASSERT_TRUE(AwaitText(second, " VORWORT.TXT "));
    second.Type("Zweite.");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a pause: no copy of its own
    second.Keys({"Escape"});
    ASSERT_TRUE(AwaitText(second, "Speichern (J/N)?"));
    second.Keys({"n"});
    ASSERT_TRUE(AwaitText(second, " Projekt-Baum "));
    EXPECT_EQ(ReadBytes(copy), "Erste." + original);
    second.Keys({"Escape"});
    ASSERT_TRUE(AwaitMainMenu(second));
    second.Keys({"b"});
    ASSERT_TRUE(AwaitText(second, "Wirklich Aufh\u00f6ren (J/N)?"));
    second.Keys({"j"});
    Screen screen;
    ASSERT_TRUE(AwaitEnd(second, screen));
    EXPECT_EQ(ReadBytes(copy), "Erste." + original);
  }
  ASSERT_EQ(kill(firstPid, SIGKILL), 0);
  Screen screen;
  ASSERT_TRUE(AwaitEnd(first, screen));
  // Once the first one has gone, a start offers its copy at once.
  TmuxTerminal third;
  ASSERT_TRUE(StartZweig(third, "IMKEREI"));
  ASSERT_TRUE(AwaitText(third, "Text VORWORT.TXT: Sicherungskopie"));
  ASSERT_TRUE(AwaitText(third, "\u00dcbernehmen (J/N)?"));
}

// Every signal that ends zweig restores the terminal first, and the exit
// status tells which it was; a broken pipe is ignored, and a stop and
// continue or a resize leaves zweig running with its screen back.
TEST_F(ZweigE2eTest, EverySignalThatEndsZweigRestoresTheTerminal) {
  for (int sig : {SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(sig);
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term));
    ASSERT_TRUE(AwaitMainMenu(term));
    ASSERT_EQ(kill(std::atoi(ReadBytes(folder_ / "zweig.pid").c_str()), sig), 0);
    Screen screen;
    ASSERT_TRUE(AwaitEnd(term, screen));
    EXPECT_TRUE(screen.Contains("ZW-ENDE " + std::to_string(128 + sig) + "\n")) << screen.Text();
    EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
    EXPECT_FALSE(ShowsDesktop(screen)) << screen.Text();
  }

  TmuxTerminal term;
  ASSERT_TRUE(StartZweig(term));
  ASSERT_TRUE(AwaitMainMenu(term));
  const pid_t pid = std::atoi(ReadBytes(folder_ / "zweig.pid").c_str());
  for (int sig : {SIGPIPE, SIGWINCH, SIGTSTP, SIGCONT}) ASSERT_EQ(kill(pid, sig), 0);
  term.Keys({"s"});
  ASSERT_TRUE(AwaitText(term, "\u00dcber die Autoren"));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitGone(term, "\u00dcber die Autoren"));
  term.Keys({"b"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  EXPECT_TRUE(screen.Contains("ZW-ENDE 0\n")) << screen.Text();
  EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
}

// A write past the file-size limit (a full disk) does not end zweig: the
// save reports its failure, the project stays as it was, and zweig ends in
// order afterwards.
TEST_F(ZweigE2eTest, FullDiskIsReportedAndZweigGoesOn) {
  const fs::path examples = fs::path(ZW_SOURCE_DIR) / "examples";
  for (const char* name : {"IMKEREI.TRE", "IMKEREI.TIN"}) {
    fs::copy_file(examples / name, folder_ / name);
  }
  TmuxTerminal term;
  ASSERT_TRUE(term.Start(folder_.string(), "ulimit -f 1; sh run.sh xterm-256color " +
                                               ShellQuote(zweig_) + " IMKEREI"));
  ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitMainMenu(term));
  term.Keys({"d"});
  ASSERT_TRUE(AwaitText(term, "Projekt speichern"));
  term.Keys({"s"});
  ASSERT_TRUE(AwaitText(term, "Projekt konnte nicht korrekt gespeichert werden"));
  term.Keys({"Space"});
  ASSERT_TRUE(AwaitGone(term, "Projekt konnte nicht korrekt gespeichert werden"));
  term.Keys({"b"});
  ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
  term.Keys({"j"});
  Screen screen;
  ASSERT_TRUE(AwaitEnd(term, screen));
  // zweig.opt did not fit either: the status tells.
  EXPECT_TRUE(screen.Contains("ZW-ENDE 1\n")) << screen.Text();
  EXPECT_TRUE(screen.Contains("ZW-TTY gleich")) << screen.Text();
  for (const char* name : {"IMKEREI.TRE", "IMKEREI.TIN"}) {
    EXPECT_TRUE(ReadBytes(folder_ / name) == ReadBytes(examples / name)) << name;
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder_)) ++entries;
  EXPECT_EQ(entries, 4u);  // the pair, run.sh, zweig.pid (zweig.opt does not fit)
}

// Signals while zweig saves a large project, formats a large text, edits a
// text and runs another program: the terminal comes back, every file is
// either as it was or complete, and no scratch file is left.
TEST_F(ZweigE2eTest, SignalsWhileSavingFormattingEditingAndRunningLeaveNoHalfFile) {
  // A project of 40,000 topics, the first linked to a text of 8 MB.
  TreeStoreHandle tree = TreeCreate();
  ASSERT_NE(tree, nullptr);
  for (int i = 0; i < 40000; ++i) {
    TopicRecord record = NewTopicRecord("Kapitel " + std::to_string(i));
    if (i == 0) SetTopicFileName(record, "KAP.TXT");
    if (i == 1) SetTopicFileName(record, "LAUF.SH");
    ASSERT_TRUE(
        TreeAdd(tree.get(), i == 0 ? tree->root : tree->current, i == 0, &record, sizeof record));
    if (i == 0)
      TreeGoFirstChild(tree.get());
    else
      TreeGoNext(tree.get());
  }
  bool failed = !SaveTopics(tree.get(), (folder_ / "GROSS").string(), tree->root->firstChild);
  ASSERT_FALSE(failed);
  std::string text;
  for (int i = 0; text.size() < (8u << 20); ++i) {
    text += "Wort" + std::to_string(i) + (i % 12 == 11 ? "\r\n" : "  ");
  }
  std::ofstream(folder_ / "KAP.TXT", std::ios::binary) << text;
  std::ofstream(folder_ / "LAUF.SH", std::ios::binary) << "sleep 2\n";
  std::ofstream(folder_ / "user.eds", std::ios::binary) << "SH /bin/sh\r\n";
  const std::string tre = ReadBytes(folder_ / "GROSS.TRE");

  auto noScratchFile = [this] {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().extension() == ".$$$") return false;
    }
    return true;
  };
  auto kill = [this](int sig) {
    return ::kill(std::atoi(ReadBytes(folder_ / "zweig.pid").c_str()), sig) == 0;
  };
  auto ends = [](TmuxTerminal& term) {
    Screen screen;
    if (!term.WaitFor([](const Screen& s) { return s.Contains("ZW-TTY"); }, screen,
                      std::chrono::seconds(30))) {
      return testing::AssertionFailure() << "zweig did not end:\n" << screen.Text();
    }
    if (!screen.Contains("ZW-TTY gleich") || ShowsDesktop(screen)) {
      return testing::AssertionFailure() << "the terminal is not restored:\n" << screen.Text();
    }
    return testing::AssertionSuccess();
  };

  // Saving: at several moments after "Projekt speichern" is chosen (the
  // save of the large pair, its backups and their sync takes a while).
  const std::vector<std::pair<int, int>> moments = {
      {SIGTERM, 0}, {SIGTERM, 40}, {SIGHUP, 80}, {SIGINT, 150}, {SIGTERM, 300}};
  for (const auto& [sig, ms] : moments) {
    SCOPED_TRACE(std::to_string(sig) + " after " + std::to_string(ms) + " ms");
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "GROSS"));
    ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitMainMenu(term));
    term.Keys({"d"});
    ASSERT_TRUE(AwaitText(term, "Projekt speichern"));
    term.Keys({"s"});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ASSERT_TRUE(kill(sig));
    ASSERT_TRUE(ends(term));
    EXPECT_TRUE(ReadBytes(folder_ / "GROSS.TRE") == tre);
    EXPECT_EQ(fs::file_size(folder_ / "GROSS.TIN"), 2u * 40000);
    if (fs::exists(folder_ / "GROSS.TRB")) {
      EXPECT_TRUE(ReadBytes(folder_ / "GROSS.TRB") == tre);
    }
    EXPECT_TRUE(noScratchFile());
  }

  // Formatting: at several moments after F on the first chapter; the text
  // is the old one or the formatted one, whole.
  for (int ms : {0, 50, 150, 400}) {
    SCOPED_TRACE(ms);
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "GROSS"));
    ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
    term.Keys({"Down", "F"});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ASSERT_TRUE(kill(SIGTERM));
    ASSERT_TRUE(ends(term));
    const std::string now = ReadBytes(folder_ / "KAP.TXT");
    EXPECT_TRUE(now == text ||
                (now.size() > text.size() / 2 && now.substr(now.size() - 2) == "\r\n"))
        << now.size();
    EXPECT_TRUE(noScratchFile());
  }

  // Editing: typed text is not saved, the file stays.
  {
    std::ofstream(folder_ / "KAP.TXT", std::ios::binary) << "kurz\r\n";
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "GROSS"));
    ASSERT_TRUE(AwaitText(term, " Projekt-Baum "));
    term.Keys({"Down", "D"});
    ASSERT_TRUE(AwaitText(term, " KAP.TXT "));
    term.Type("neu");
    ASSERT_TRUE(AwaitText(term, "neukurz"));
    ASSERT_TRUE(kill(SIGHUP));
    ASSERT_TRUE(ends(term));
    EXPECT_EQ(ReadBytes(folder_ / "KAP.TXT"), "kurz\r\n");
    EXPECT_TRUE(noScratchFile());
  }

  // Running another program: zweig ends (when the program has ended, as it
  // keeps unsaved work first), the terminal comes back.
  {
    TmuxTerminal term;
    ASSERT_TRUE(StartZweig(term, "GROSS"));
    // The copy the hang-up left is offered at once; N lets it go.
    ASSERT_TRUE(AwaitText(term, "Text KAP.TXT: Sicherungskopie"));
    term.Keys({"n"});
    ASSERT_TRUE(AwaitGone(term, " Warnung "));
    EXPECT_FALSE(fs::exists(folder_ / "KAP.TXT.~ZW"));
    term.Keys({"Home", "Down", "Down", "D"});
    ASSERT_TRUE(AwaitGone(term, " Projekt-Baum "));
    ASSERT_TRUE(kill(SIGTERM));
    ASSERT_TRUE(ends(term));
    EXPECT_TRUE(noScratchFile());
  }
}

}  // namespace
