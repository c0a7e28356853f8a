// The viewer driven through the headless terminal with scripted keys, and
// the built program without a terminal.
#include "tools/zwshow/zwshow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/host/keys.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/window.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless_session.h"
#include "tests/support/plain_output.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace {

namespace fs = std::filesystem;

// An extended key is two bytes, a NUL followed by the scan code. The NUL comes from the count
// constructor because a plain "\0" literal would convert to an empty string. Such strings can be
// joined with + to script several keys in a row.
std::string Ext(uint8_t scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
const std::string kDown = Ext(scan::Down);
const std::string kLeft = Ext(scan::Left);
const std::string kRight = Ext(scan::Right);
const std::string kPgDn = Ext(scan::PgDn);
const std::string kEnter = "\r";
const std::string kEsc = "\x1B";

// CP437 line-drawing bytes. Each piece is four columns wide, so a topic sits four columns further
// right for each level. kTee marks a topic with a later sibling, kEll the last one, and kBar
// carries the line on past the children of a topic that has a later sibling.
const std::string kTee = "\xC3\xC4\xC4\xC4";
const std::string kEll = "\xC0\xC4\xC4\xC4";
const std::string kBar = "\xB3   ";

// The default width matches ShownLine, which reads columns 3 to 78, that is 76 cells. The size
// check keeps the unsigned subtraction from wrapping; text longer than the width comes back uncut.
std::string Pad(const std::string& s, std::size_t width = 76) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  // Binary mode keeps \r\n and control bytes exactly as the test spells them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory is listed
  // in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return files;
}

// One line of a project outline, listed parent before children. Levels count from 1, and an empty
// file means that no file is linked.
struct Topic {
  int level;
  std::string heading, file;
};

// Einleitung has sub-chapters, so at depth 1 its line ends in the marker.
const std::vector<Topic> kProject = {
    {1, "Einleitung", "kap1.txt"}, {2, "Bienen", ""}, {2, "Waben", "waben.txt"}, {1, "Honig", ""},
    {1, "Anhang", "fehlt.txt"},
};

// A test queues its steps first and then calls Run, which blocks inside the viewer while the steps
// are worked off in order. Expectations about what a key does therefore belong in the step after
// the one that sends it.
class ZwShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    steps_.Install();
  }

  void TearDown() override {
    // A script must match the run exactly: steps left over mean the viewer ended early, unread
    // keys mean it took fewer than expected. Both are checked before the session that holds the
    // key queue is ended.
    EXPECT_TRUE(steps_.Done()) << "the viewer ended before every step ran";
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << "keys left unread";
    ResetTreeView();
    ResetProjectFiles();
    EndHeadlessSession();
  }

  // Writes DOKU.TRE / DOKU.TIN into the scratch folder.
  void WriteProject(const std::vector<Topic>& topics, const std::string& name = "DOKU") {
    TreeStoreHandle tree = TreeCreate();
    ASSERT_NE(tree, nullptr);
    // lastAt[n] is the newest node at level n, with the root at 0, so a topic's parent is
    // lastAt[level - 1]. A topic may be at most one level deeper than the one before it, or that
    // index lies past the end.
    std::vector<TreeNode*> lastAt = {tree->root};
    for (const Topic& t : topics) {
      TopicRecord record = NewTopicRecord(t.heading);
      SetTopicFileName(record, t.file);
      TreeNode* parent = lastAt[t.level - 1];
      TreeNode* node = nullptr;
      // The first child is added below its parent (true), later ones behind the last sibling
      // (false). TreeAdd reports only success here, so the new node is fetched through the links
      // afterwards.
      if (parent->firstChild == nullptr) {
        ASSERT_TRUE(TreeAdd(tree.get(), parent, true, &record, sizeof record));
        node = parent->firstChild;
      } else {
        TreeNode* last = parent->firstChild;
        while (last->next != nullptr) last = last->next;
        ASSERT_TRUE(TreeAdd(tree.get(), last, false, &record, sizeof record));
        node = last->next;
      }
      // Forgets the previous topic's deeper levels. In kProject the list is root, Einleitung,
      // Waben when Honig at level 1 arrives; it shrinks to the root alone and then becomes root,
      // Honig.
      lastAt.resize(t.level);
      lastAt.push_back(node);
    }
    bool failed = !SaveTopics(tree.get(), name, tree->root->firstChild);
    ASSERT_FALSE(failed);
  }

  // The inspect function runs when the viewer waits for input, before this step's keys are
  // delivered, so it sees the result of the previous step. A null function only sends keys.
  void WhenIdle(std::function<void()> inspect, std::string keys) {
    steps_.Add(std::move(inspect), std::move(keys));
  }
  void Keys(std::string keys) { WhenIdle(nullptr, std::move(keys)); }
  void ExpectMessage(const std::string& text) {
    // The text is captured by value because the step runs long after this call has returned. The
    // space dismisses the message.
    WhenIdle([text] { EXPECT_TRUE(OnScreen(text)) << "no message: " << text; }, " ");
  }

  // Runs the viewer and checks what every run must leave: its exit code (0
  // unless the project did not load), no file changed, the screen as
  // before, no window and no heap block left.
  void Run(const std::vector<std::string>& args, int exitCode = 0) {
    // The baselines are taken after the test has written its files and queued its steps, so only
    // what the viewer itself does can make a difference.
    const auto filesBefore = Snapshot(folder_.Path());
    const std::string screenBefore(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes);
    const std::size_t heapBefore = HeapInUse();
    EXPECT_EQ(zwshow::RunZwShow(args), exitCode);
    EXPECT_EQ(Snapshot(folder_.Path()), filesBefore) << "the viewer changed a file";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes), screenBefore)
        << "the screen is not restored";
    // These globals must be clear again, since a test may call Run several times and each run has
    // to start from nothing.
    EXPECT_EQ(ActiveWindow, nullptr);
    EXPECT_FALSE(DesktopOpen());
    EXPECT_EQ(ProjectTree, nullptr);
    EXPECT_EQ(HeapInUse(), heapBefore) << "heap blocks left behind";
  }

  static std::string Row(int row, int c1 = 1, int c2 = kScreenCols) {
    return ScreenRow(row, c1, c2);
  }
  static bool OnScreen(const std::string& text) { return ScreenShows(text); }
  // Display line k (1-based) of the tree window or the view window.
  static std::string ShownLine(int k) { return Row(2 + k, 3, 78); }
  // Finds the selection by colour alone: display line k is screen row 2 + k, and column 3 is its
  // first text cell. Returns 0 if none of the 21 lines has the selection colour.
  static int HighlightedLine() {
    for (int k = 1; k <= 21; ++k) {
      if (PeekAttr(3, 2 + k) == Colors.treeSelected) return k;
    }
    return 0;
  }
  static std::string StatusLine() { return Row(25); }

  ScratchFolder folder_{"zw_zwshow"};

 private:
  IdleSteps steps_;
};

TEST_F(ZwShowTest, StartsAtDepthOneAndArrowsChangeTheLevelsShown) {
  WriteProject(kProject);
  WhenIdle(
      [] {
        EXPECT_EQ(Row(1).substr(0, 16), " ZWEIGWERK-SHOW ");
        EXPECT_NE(Row(2).find(" Projekt-Baum "), std::string::npos);
        EXPECT_EQ(ShownLine(1), Pad("DOKU"));
        // A topic whose children are hidden at the current depth ends in the \x10 marker. Once
        // they are shown, as at depth 2 below, the marker is gone.
        EXPECT_EQ(ShownLine(2), Pad(kTee + "Einleitung \x10"));
        EXPECT_EQ(ShownLine(3), Pad(kTee + "Honig"));
        EXPECT_EQ(ShownLine(4), Pad(kEll + "Anhang"));
        EXPECT_EQ(ShownLine(5), Pad(""));
        EXPECT_EQ(HighlightedLine(), 1) << "the root line is selected";
        EXPECT_NE(StatusLine().find(" Tiefe  1 "), std::string::npos) << StatusLine();
        EXPECT_EQ(StatusLine().find(" Info "), std::string::npos);
      },
      kDown + kRight);
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(2), Pad(kTee + "Einleitung"));
        // Einleitung has later siblings, so its children start with the bar; Waben is its last
        // child and gets the corner.
        EXPECT_EQ(ShownLine(3), Pad(kBar + kTee + "Bienen"));
        EXPECT_EQ(ShownLine(4), Pad(kBar + kEll + "Waben"));
        EXPECT_EQ(ShownLine(5), Pad(kTee + "Honig"));
        EXPECT_EQ(HighlightedLine(), 2) << "the selected chapter stays selected";
        EXPECT_NE(StatusLine().find(" Tiefe  2 "), std::string::npos) << StatusLine();
      },
      kLeft + kLeft);
  // Left was sent twice: the first takes the depth from 2 to 1, the second finds it at 1 and
  // leaves it there.
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(2), Pad(kTee + "Einleitung \x10"));
        EXPECT_NE(StatusLine().find(" Tiefe  1 "), std::string::npos) << StatusLine();
      },
      kEsc);
  Run({"DOKU"});
}

TEST_F(ZwShowTest, ColourArgumentCountsByItsFirstCharacter) {
  WriteProject(kProject);
  struct Case {
    std::vector<std::string> args;
    int scheme;
  };
  // Only the first character of the second argument matters, so "12" gives scheme 1. Anything that
  // names no scheme, such as "9", "N" or an empty string, gives scheme 0, and a third argument is
  // ignored.
  const std::vector<Case> cases = {
      {{"DOKU"}, 0},     {{"DOKU", "2"}, 2},      {{"DOKU", "9"}, 0}, {{"DOKU", "12"}, 1},
      {{"DOKU", ""}, 0}, {{"DOKU", "3", "x"}, 3}, {{"DOKU", "N"}, 0},
  };
  for (const Case& c : cases) {
    const ColorScheme& s = ColorSchemes[c.scheme];
    // Capturing by reference works because Run executes the step within the same loop pass, while
    // c and s still exist.
    WhenIdle(
        [&s, &c] {
          const std::string args = ::testing::PrintToString(c.args);
          // PeekAttr takes the column first and then the row, the reverse of Row. Row 3 holds the
          // selected root line and row 4 an ordinary topic.
          EXPECT_EQ(PeekAttr(1, 1), s.titleLine) << args;
          EXPECT_EQ(PeekAttr(1, 2), s.treeWindow) << args;
          EXPECT_EQ(PeekAttr(3, 3), s.treeSelected) << args;
          EXPECT_EQ(PeekAttr(3, 4), s.treeText) << args;
          EXPECT_EQ(PeekAttr(1, 25), s.statusLine) << args;
        },
        kEsc);
    Run(c.args);
  }
}

TEST_F(ZwShowTest, ProjectThatDoesNotLoadIsReportedAndEndsTheProgram) {
  WriteProject(kProject);
  // By the time the message appears the title line is drawn, but the tree window is not open yet.
  // Dismissing the message ends the run with exit code 1, without a further key.
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen("Projekt konnte nicht korrekt geladen werden"));
        EXPECT_EQ(Row(1).substr(0, 16), " ZWEIGWERK-SHOW ");
        EXPECT_FALSE(OnScreen(" Projekt-Baum "));
      },
      " ");
  Run({"NIXDA"}, 1);
}

TEST_F(ZwShowTest, TopicsThatCannotBeViewedSayWhy) {
  // One topic for each reason: no linked file, a linked name with no file on disk, and a name that
  // contains a path. The last one ends in .txt, so user.eds does have an entry for it and the
  // refusal must come before any program starts.
  WriteProject({{1, "Ohne", ""}, {1, "Fehlt", "fehlt.dat"}, {1, "Pfad", "../kap1.txt"}});
  WriteFileBytes("user.eds", "TXT zeige\r\n");  // no entry for DAT
  bool ran = false;
  SetProgramRunnerForTests([&ran](const std::string&, const std::vector<std::string>&) {
    ran = true;
    return ProgramRun{true, 0};
  });
  // Enter, "d" and "D" all ask for the view, and the steps below use each of them. The root is
  // selected at the start, so it is tried first.
  Keys(kEnter);
  ExpectMessage("Die Wurzel l\x84\xE1t sich nicht betrachten");
  Keys(kDown + "d");
  ExpectMessage("Mit diesem Begriff ist keine Datei verbunden");
  Keys(kDown + "D");
  ExpectMessage("Die zugeh\x94rige Datei ist nicht zu finden");
  Keys(kDown + kEnter);
  ExpectMessage(kInvalidFileNameMessage);  // not even a user.eds program gets a path
  WhenIdle([] { EXPECT_EQ(HighlightedLine(), 4) << "back in the tree"; }, kEsc);
  Run({"DOKU"});
  EXPECT_FALSE(ran);
}

TEST_F(ZwShowTest, BuiltInViewShowsLinesCutAndScrollsUntilAnotherKey) {
  WriteProject(kProject);
  // 70 + 3 + 10 makes 83 characters, of which the view shows 76, ending in "bcd". The letters
  // stand in a separate literal because b to f are hex digits and would be swallowed by the \x81
  // escape.
  const std::string longLine = std::string(70, 'a') + "\x84\x94\x81" + "bcdefghijk";
  std::string text = longLine + "\r\n";
  for (int i = 1; i <= 30; ++i) text += "Zeile " + std::to_string(i) + "\n";
  // The project links kap1.txt in lower case, so the file must be found whatever its case. The
  // window title keeps the linked spelling.
  WriteFileBytes("KAP1.TXT", text);
  Keys(kDown + kEnter);
  WhenIdle(
      [&longLine] {
        EXPECT_NE(Row(2).find(" kap1.txt "), std::string::npos) << Row(2);
        EXPECT_EQ(PeekAttr(1, 2), Colors.treeWindow);
        EXPECT_EQ(ShownLine(1), longLine.substr(0, 76));
        EXPECT_EQ(Row(3, 2, 2), " ");
        EXPECT_EQ(ShownLine(2), Pad("Zeile 1"));
        EXPECT_EQ(ShownLine(21), Pad("Zeile 20"));
        EXPECT_EQ(HighlightedLine(), 1);
        EXPECT_EQ(PeekAttr(3, 4), Colors.treeText);
        EXPECT_NE(StatusLine().find(" Tiefe  1 "), std::string::npos);
        EXPECT_EQ(StatusLine().find(" Info "), std::string::npos);
      },
      kPgDn);
  WhenIdle(
      [] {
        EXPECT_EQ(ShownLine(21), Pad("Zeile 30"));
        EXPECT_EQ(HighlightedLine(), 21);
      },
      kEnter);  // Enter is no scroll key: it ends the view
  WhenIdle(
      [] {
        EXPECT_NE(Row(2).find(" Projekt-Baum "), std::string::npos);
        EXPECT_EQ(ShownLine(2), Pad(kTee + "Einleitung \x10"));
        EXPECT_EQ(HighlightedLine(), 2);
      },
      kEsc);
  Run({"DOKU"});
}

// A linked name that is a named pipe or an endless device is a file that
// cannot be found; a text without line ends shows as one line cut to the
// view, without taking memory of its size.
TEST_F(ZwShowTest, PipesDevicesAndHugeLinesAreViewedSafely) {
  ASSERT_EQ(mkfifo("rohr.txt", 0644), 0);
  fs::create_symlink("/dev/zero", "null.txt");
  // Opening a pipe that has no writer can block, and reading the zero device never reaches an end,
  // so both must be turned away before any reading. ViewFile is called directly here, with the
  // step queued beforehand because the call waits for the key.
  for (const char* name : {"rohr.txt", "null.txt"}) {
    ExpectMessage(zwshow::kFileMissingMessage);
    zwshow::ViewFile(name);
  }
  fs::remove("rohr.txt");
  fs::remove("null.txt");
  MakeHoleFile("leer.txt", 2 << 20);
  // Opening with in as well as out overwrites the start without truncating, so the rest of the
  // hole file stays and reads as zero bytes. The visible line is therefore 6 letters and 70 NULs,
  // not spaces.
  std::ofstream("leer.txt", std::ios::binary | std::ios::in) << "Anfang";
  WhenIdle([] { EXPECT_EQ(ShownLine(1), "Anfang" + std::string(70, '\0')); }, kEsc);
  zwshow::ViewFile("leer.txt");
  if (!ZW_MEMORY_LIMITS) return;
  // Four times the limit used below: 32 MiB of text against 8 MiB of memory, so a view that loaded
  // the whole line would fail.
  MakeHoleFile("leer.txt", 32 << 20);
  HeadlessPushKeys(kEsc);  // for the view in the child
  EXPECT_TRUE(WithinMemory([] { zwshow::ViewFile("leer.txt"); }, 8 << 20));
  // The child read its own copy of the key. Left in the queue, this one would fail the pending-key
  // check in TearDown.
  ReadKeyCode();  // the child's key, still queued here
}

TEST_F(ZwShowTest, EmptyFileClosesTheViewAtOnceWithoutTakingAKey) {
  WriteProject(kProject);
  // \x1A ends a text in the DOS manner, so this file has bytes but no lines. The literal is split
  // because the "a" of "after" would otherwise count as part of the hex escape.
  WriteFileBytes("kap1.txt",
                 "\x1A"
                 "after the end");
  // The picker has no line to show: it returns at once, so the next key
  // already reaches the tree again (Right shows the second level).
  Keys(kDown + "d" + kRight);
  WhenIdle(
      [] {
        EXPECT_NE(Row(2).find(" Projekt-Baum "), std::string::npos);
        EXPECT_EQ(ShownLine(3), Pad(kBar + kTee + "Bienen"));
        EXPECT_EQ(HighlightedLine(), 2);
      },
      kEsc);
  Run({"DOKU"});
}

TEST_F(ZwShowTest, FileTooLargeForMemoryLeavesOutWhatDoesNotFitAndSaysSo) {
  WriteProject(kProject);
  // Long lines first, then short ones that still fit after a long one
  // failed: those are taken, the long ones between are left out.
  std::string text;
  // Each line is filled up to exactly 76 characters, the full width of the view, so every long
  // line needs the same amount of memory.
  for (int i = 1; i <= 200; ++i) {
    std::string line = "Zeile " + std::to_string(i) + " ";
    text += line + std::string(76 - line.size(), '-') + "\r\n";
  }
  for (int i = 0; i < 2000; ++i) text += "z\r\n";
  WriteFileBytes("kap1.txt", text);
  // The limit is set only once the tree is on the screen, so the project loads in full and just
  // the view runs short. About 5000 bytes above the reserve hold far fewer than 200 lines of 76
  // characters.
  WhenIdle([] { SetHeapCapacity(HeapInUse() + HeapReserve + 5000); }, kDown + kEnter);
  // The step functions are copied when they are queued; the shared pointer lets every copy append
  // to the same list.
  auto shown = std::make_shared<std::vector<std::string>>();
  auto collect = [shown] {
    for (int k = 1; k <= 21; ++k) shown->push_back(ShownLine(k));
  };
  WhenIdle(
      [collect] {
        EXPECT_EQ(ShownLine(1).substr(0, 8), "Zeile 1 ");
        EXPECT_EQ(ShownLine(21).substr(0, 9), "Zeile 21 ");
        EXPECT_NE(StatusLine().find(" Info  Datei zu gro\xE1: nicht alle Zeilen geladen "),
                  std::string::npos)
            << StatusLine();
        collect();
      },
      kPgDn);
  for (int page = 0; page < 6; ++page) WhenIdle(collect, kPgDn);
  WhenIdle(
      [shown] {
        EXPECT_EQ(ShownLine(21), Pad("z")) << "short lines after the gap are shown";
        // The line before the first "z" is the last long line that was loaded, and its number
        // tells where the gap begins. std::stoi stops at the blank after the number, so the dashes
        // do no harm.
        const auto firstZ = std::find(shown->begin(), shown->end(), Pad("z"));
        ASSERT_NE(firstZ, shown->end());
        ASSERT_NE(firstZ, shown->begin());
        const std::string before = *(firstZ - 1);
        ASSERT_EQ(before.substr(0, 6), "Zeile ") << before;
        const int n = std::stoi(before.substr(6));
        EXPECT_GT(n, 21);
        EXPECT_LT(n, 200) << "long lines were left out";
      },
      kEsc);
  // The Esc of the step above only closes the view; this one leaves the tree and ends the viewer.
  Keys(kEsc);
  Run({"DOKU"});
}

TEST_F(ZwShowTest, UserEdsProgramViewsTheFileWithTheScreenHandedOver) {
  WriteProject(kProject);
  WriteFileBytes("Waben.txt", "Text\r\n");
  WriteFileBytes("user.eds", "TXT zeige\r\n");
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  SetProgramRunnerForTests(
      [&runs](const std::string& program, const std::vector<std::string>& args) {
        // Checked inside the runner because the desktop is open again by the time the next step
        // can look.
        EXPECT_FALSE(DesktopOpen()) << "the desktop is closed while the program runs";
        EXPECT_EQ(TreeWindow(), nullptr);
        runs.emplace_back(program, args);
        return ProgramRun{true, 3};  // its exit code does not count
      });
  Keys(kDown + kRight + kDown + kDown + kEnter);
  WhenIdle(
      [] {
        EXPECT_EQ(Row(1).substr(0, 16), " ZWEIGWERK-SHOW ");
        EXPECT_NE(Row(2).find(" Projekt-Baum "), std::string::npos);
        EXPECT_EQ(HighlightedLine(), 4);
        EXPECT_NE(StatusLine().find(" Tiefe  2 "), std::string::npos);
      },
      kEsc);
  Run({"DOKU"});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].first, "zeige");
  EXPECT_EQ(runs[0].second, std::vector<std::string>{"Waben.txt"}) << "the file as spelt on disk";
}

TEST_F(ZwShowTest, ProgramThatDoesNotStartFallsBackToTheBuiltInView) {
  WriteProject(kProject);
  WriteFileBytes("kap1.txt", "Erste Zeile\r\n");
  // Two entries for the same extension are tried one after the other. Each failed start shows its
  // own message, hence the two ExpectMessage steps and the two attempts, and only then does the
  // built-in view open.
  WriteFileBytes("user.eds", "TXT fehlt1\r\nTXT fehlt2\r\n");
  int attempts = 0;
  SetProgramRunnerForTests([&attempts](const std::string&, const std::vector<std::string>&) {
    ++attempts;
    return ProgramRun{false, 0};
  });
  Keys(kDown + kEnter);
  ExpectMessage(kExecFailedMessage);
  ExpectMessage(kExecFailedMessage);
  WhenIdle(
      [] {
        EXPECT_NE(Row(2).find(" kap1.txt "), std::string::npos);
        EXPECT_EQ(ShownLine(1), Pad("Erste Zeile"));
      },
      kEsc);
  Keys(kEsc);
  Run({"DOKU"});
  EXPECT_EQ(attempts, 2);
}

TEST_F(ZwShowTest, TreeTooLargeForMemoryIsReportedAndEndsTheProgram) {
  std::vector<Topic> many;
  for (int i = 0; i < 200; ++i) many.push_back({1, "Kapitel " + std::to_string(i), ""});
  WriteProject(many);
  std::size_t full = 0;
  // A first run without a tight limit measures the heap while the whole tree is displayed; the
  // second run is then given 2000 bytes less than that plus the reserve.
  WhenIdle([&full] { full = HeapInUse(); }, kEsc);
  Run({"DOKU"});
  ASSERT_GT(full, 0u);

  // Room for the project and all but the last few display lines.
  SetHeapCapacity(full + static_cast<std::size_t>(kDefaultHeapReserve) - 2000);
  WhenIdle(
      [] {
        EXPECT_TRUE(OnScreen("Der Speicher reicht nicht aus um den kompletten Baum darzustellen"));
      },
      " ");
  // Unlike a project that does not load, a tree that cannot be displayed in full ends with exit
  // code 0, the default of Run.
  Run({"DOKU"});
}

// ---- the built program without a terminal

struct Shell {
  int status = -1;
  std::string output;
};

Shell RunShell(const std::string& command) {
  Shell result;
  // popen catches standard output only; each command decides by its own redirections what arrives
  // here.
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code. A program ended by a signal gives -1, the same
  // as a pipe that could not be opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.output = PipeOutputAsCp437(result.output);
  return result;
}

const std::string kProgram = std::string(ZW_BIN_DIR) + "/zwshow";

TEST(ZwShowProgram, WithoutArgumentsWritesTheUsageText) {
  ScratchFolder folder("zw_zwshow_bin");
  std::string expected;
  for (const std::string& line : zwshow::UsageLines()) expected += line + "\n";
  // Input from /dev/null leaves the program without a terminal, and 2>&1 catches the text
  // whichever stream it is written to.
  const Shell run = RunShell(kProgram + " </dev/null 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, expected);
  EXPECT_NE(run.output.find("  eines Baumes sein. B\x84ume sind an der\n"), std::string::npos)
      << "CP437 bytes to a pipe";
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(ZwShowProgram, WithoutATerminalSaysSoInOneLineAndChangesNothing) {
  ScratchFolder folder("zw_zwshow_bin");
  WriteFileBytes("DOKU.TRE", std::string(185, '\0'));
  // The explicit length keeps the second byte; built from the bare literal, the string would end
  // at the NUL.
  WriteFileBytes("DOKU.TIN", std::string("\x01\x00", 2));
  const auto before = Snapshot(folder.Path());
  // NIXDA has no project files and still gets the same message, so the terminal is checked before
  // the project is loaded.
  for (const std::string args : {"DOKU", "DOKU 2", "NIXDA"}) {
    // The order of the redirections matters: standard error is tied to the pipe first and standard
    // output discarded afterwards. The other way round both would vanish. The second command does
    // the opposite and keeps standard output alone, which must stay empty.
    const Shell errors = RunShell(kProgram + " " + args + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(errors.status, 1) << args;
    EXPECT_EQ(errors.output, std::string(zwshow::kNeedsTerminal) + "\n") << args;
    const Shell output = RunShell(kProgram + " " + args + " </dev/null 2>/dev/null");
    EXPECT_EQ(output.output, "") << args;
  }
  EXPECT_EQ(Snapshot(folder.Path()), before);
}

}  // namespace
