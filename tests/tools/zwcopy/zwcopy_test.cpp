#include "tools/zwcopy/zwcopy.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/host/crt.h"
#include "common/host/heap.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "common/project/topic_record.h"
#include "tests/support/file_faults.h"
#include "tests/support/plain_output.h"
#include "tools/zwcopy/copies_ahead.h"

namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "ZWEIGWERK-COPY  V1.4 (Dezember 2024)  von der ZWEIGWERK-Werkstatt\n"
    "\n"
    "Aufruf: ZWCOPY Dokument-Name Neues-Verzeichnis\n"
    "\n"
    "Dokument-Name\n"
    "  sollte die max. 8-stellige Bezeichnung\n"
    "  eines Dokumentes sein. Dokumente sind an\n"
    "  der Endung \"TRE\" zu erkennen.\n"
    "Neues-Verzeichnis\n"
    "  wie der Name schon sagt\n";
const std::string kFailed = "Fehler: Irgendwas hat nicht geklappt\n";
const std::string kLoadFailed =
    "Fehler: Projekt konnte nicht korrekt geladen werden (Speichermangel?)\n";
const std::string kNoMemory =
    "Fehler: Nicht gen\x81gend Speicher f\x81r den Kopiervorgang vorhanden\n";

class ZwCopyTest : public ::testing::Test {
 protected:
  // zwcopy of project into the target in a terminal (script(1)) where a
  // key is typed at once: what it wrote there.
  std::string RunWithAKeyTyped(const std::string& project) const {
    const std::string command = "cd '" + dir +
                                "' && printf x | script -qec \"'" ZW_BIN_DIR "/zwcopy' " + project +
                                " '" + target + "'\" /dev/null 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    pclose(pipe);
    return out;
  }

  void SetUp() override {
    std::string templ = FastScratchBase() + "/zw_zwcopy_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root = templ;
    dir = root + "/projekt/";
    target = root + "/ziel/";
    fs::create_directories(dir);
    fs::create_directories(target);
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes NAME.tre / NAME.tin with one topic per (level, linked file).
  void MakeProject(const std::string& name,
                   const std::vector<std::pair<int, std::string>>& topics) {
    std::string tre, tin;
    for (const auto& [level, fileName] : topics) {
      TopicRecord record = NewTopicRecord("Kapitel");
      SetTopicFileName(record, fileName);
      tre.append(reinterpret_cast<const char*>(&record), sizeof record);
      tin += static_cast<char>(level);
      tin += '\0';
    }
    Write(dir + name + ".tre", tre);
    Write(dir + name + ".tin", tin);
  }
  // Runs the built program in the project folder, stdin from /dev/null,
  // with the environment assignments env in front. With limitBlocks, no file
  // may grow beyond that many 512-byte blocks (a full disk).
  std::string Run(const std::string& args, int* exitCode = nullptr, const std::string& env = "",
                  int limitBlocks = 0) {
    const std::string limit =
        limitBlocks > 0 ? "ulimit -f " + std::to_string(limitBlocks) + " && " : "";
    std::string command = "cd '" + dir + "' && " + limit + env +
                          " timeout 20 '" ZW_BIN_DIR "/zwcopy' " + args + " </dev/null 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    int status = pclose(pipe);
    if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return PipeOutputAsCp437(out);
  }
  static std::string Lines(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) out += "Kopiere Datei: " + f + "\n";
    return out;
  }

  std::string root, dir, target;
};

TEST_F(ZwCopyTest, UsageWithWrongArgumentCount) {
  for (const char* args : {"", "EINS", "EINS ZWEI DREI"}) {
    int code = -1;
    EXPECT_EQ(Run(args, &code), kUsage) << args;
    EXPECT_EQ(code, 1);
  }
}

TEST_F(ZwCopyTest, CopiesLinkedFilesInPreOrderThenProjectFiles) {
  // A(A1(A11) A2) B C, B without a file; K1.TXT linked twice.
  MakeProject("BUCH",
              {{1, "A.TXT"}, {2, "K1.TXT"}, {3, "A11.TXT"}, {2, "K1.TXT"}, {1, ""}, {1, "C.TXT"}});
  const std::vector<std::string> files = {"A.TXT", "K1.TXT", "A11.TXT", "C.TXT"};
  for (const std::string& f : files) Write(dir + f, "Text von " + f + "\r\n\x84\x94\x81\r\n");
  const std::string expected =
      Lines({"A.TXT", "K1.TXT", "A11.TXT", "K1.TXT", "C.TXT", "BUCH.TRE", "BUCH.TIN"});
  for (const std::string& dest :
       {target, target.substr(0, target.size() - 1), target.substr(0, target.size() - 1) + "\\"}) {
    SCOPED_TRACE(dest);
    fs::remove_all(target);
    fs::create_directories(target);
    int code = -1;
    EXPECT_EQ(Run("BUCH '" + dest + "'", &code), expected);
    EXPECT_EQ(code, 0);
    for (const std::string& f : files) EXPECT_EQ(Read(target + f), Read(dir + f)) << f;
    EXPECT_EQ(Read(target + "BUCH.TRE"), Read(dir + "BUCH.tre"));
    EXPECT_EQ(Read(target + "BUCH.TIN"), Read(dir + "BUCH.tin"));
  }
}

TEST_F(ZwCopyTest, ProjectWithoutLinkedFilesCopiesOnlyProjectFiles) {
  MakeProject("LEER", {{1, ""}, {2, ""}});
  EXPECT_EQ(Run("LEER " + target), Lines({"LEER.TRE", "LEER.TIN"}));
  EXPECT_EQ(Read(target + "LEER.TRE").size(), 2 * kTopicRecordSize);
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2);
}

// The kind of the texts goes with the project; a copy of a project
// without one has plain texts.
TEST_F(ZwCopyTest, TheTextKindGoesWithTheProject) {
  MakeProject("LEER", {{1, ""}});
  ASSERT_TRUE(WriteTextKind(dir + "LEER", TextKind::Markdown));
  EXPECT_EQ(Run("LEER " + target), Lines({"LEER.TRE", "LEER.TIN", "LEER.ZWT"}));
  EXPECT_EQ(Read(target + "LEER.ZWT"), Read(dir + "LEER.ZWT"));
  fs::remove(dir + "LEER.ZWT");
  EXPECT_EQ(Run("LEER " + target), Lines({"LEER.TRE", "LEER.TIN"}));
  EXPECT_EQ(ReadTextKind(target + "LEER"), TextKind::Plain);
}

TEST_F(ZwCopyTest, CopiesOfTheProjectFilesAreUpperCase) {
  MakeProject("roman", {{1, ""}});
  int code = -1;
  EXPECT_EQ(Run("roman " + target, &code), "Kopiere Datei: roman.TRE\nKopiere Datei: roman.TIN\n");
  EXPECT_EQ(code, 0);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(target)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"ROMAN.TIN", "ROMAN.TRE"}));
}

// Names on the command line and on disk are UTF-8: the project märz is
// MÄRZ.TRE, its linked ÜBUNG.TXT is Übung.txt, the target folder is found
// by its UTF-8 name, and an übung.txt there is replaced, not joined by a
// second spelling.
TEST_F(ZwCopyTest, NamesWithUmlauts) {
  MakeProject("MÄRZ", {{1,
                        "\x9A"
                        "BUNG.TXT"},
                       {1,
                        "\x8E"
                        "RGER.TXT"}});
  Write(dir + "Übung.txt", "neu");
  Write(dir + "ärger.txt", "mehr");
  const std::string folder = root + "/Grüße/";
  fs::create_directories(folder);
  Write(folder + "übung.txt", "alt");
  int code = -1;
  EXPECT_EQ(Run("märz '" + folder + "'", &code), Lines({"\x9A"
                                                        "BUNG.TXT",
                                                        "\x8E"
                                                        "RGER.TXT",
                                                        "m\x84rz.TRE", "m\x84rz.TIN"}));
  EXPECT_EQ(code, 0);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"MÄRZ.TIN", "MÄRZ.TRE", "ÄRGER.TXT", "übung.txt"}));
  EXPECT_EQ(Read(folder + "übung.txt"), "neu");
}

TEST_F(ZwCopyTest, FileSizesAroundTheBuffer) {
  MakeProject("GROSS", {{1, "GENAU.TXT"}, {1, "MEHR.TXT"}, {1, "LEER.TXT"}});
  std::string exact(zwcopy::kCopyBufferSize, '\0');
  for (std::size_t i = 0; i < exact.size(); ++i) exact[i] = static_cast<char>(i * 7 + i / 251);
  Write(dir + "GENAU.TXT", exact);
  Write(dir + "MEHR.TXT", exact + "!");
  Write(dir + "LEER.TXT", "");
  EXPECT_EQ(Run("GROSS " + target),
            Lines({"GENAU.TXT", "MEHR.TXT", "LEER.TXT", "GROSS.TRE", "GROSS.TIN"}));
  EXPECT_EQ(Read(target + "GENAU.TXT"), exact);
  EXPECT_EQ(Read(target + "MEHR.TXT"), exact + "!");
  EXPECT_TRUE(fs::exists(target + "LEER.TXT"));
  EXPECT_EQ(fs::file_size(target + "LEER.TXT"), 0u);
}

TEST_F(ZwCopyTest, FailuresStopTheWalkButProjectFilesAreCopied) {
  struct Case {
    const char* what;
    std::string missingOrBad;  // the second topic's file
  } cases[] = {
      {"missing linked file", "FEHLT.TXT"},
      {"linked name with a directory", "../X.TXT"},
      {"linked name dot dot", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    fs::create_directories(target);
    MakeProject("BUCH", {{1, "A.TXT"}, {1, c.missingOrBad}, {1, "C.TXT"}});
    Write(dir + "A.TXT", "a");
    Write(dir + "C.TXT", "c");
    Write(root + "/X.TXT", "ausserhalb");
    int code = -1;
    EXPECT_EQ(Run("BUCH " + target, &code),
              Lines({"A.TXT", c.missingOrBad, "BUCH.TRE", "BUCH.TIN"}) + kFailed);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(fs::exists(target + "A.TXT"));
    EXPECT_FALSE(fs::exists(target + "C.TXT"));
    EXPECT_TRUE(fs::exists(target + "BUCH.TRE"));
    EXPECT_TRUE(fs::exists(target + "BUCH.TIN"));
    EXPECT_EQ(Read(root + "/X.TXT"), "ausserhalb");
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 3);
  }
}

// Names are matched without regard to case on both sides: a linked file is
// found under another spelling, and a copy replaces a target file whose name
// differs only in case instead of adding a second one.
TEST_F(ZwCopyTest, CaseVariantsAreFoundAndReused) {
  MakeProject("BUCH", {{1, "A.TXT"}, {1, "B.TXT"}});
  Write(dir + "a.txt", "neu a");
  Write(dir + "B.TXT", "neu b");
  Write(target + "b.Txt", "alt");
  Write(target + "buch.TRE", "alt");
  EXPECT_EQ(Run("BUCH " + target), Lines({"A.TXT", "B.TXT", "BUCH.TRE", "BUCH.TIN"}));
  EXPECT_EQ(Read(target + "A.TXT"), "neu a");
  EXPECT_EQ(Read(target + "b.Txt"), "neu b");
  EXPECT_EQ(Read(target + "buch.TRE"), Read(dir + "BUCH.tre"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(target)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "BUCH.TIN", "b.Txt", "buch.TRE"}));
}

TEST_F(ZwCopyTest, MissingTargetFailsEveryCopy) {
  MakeProject("BUCH", {{1, "A.TXT"}, {1, "B.TXT"}});
  Write(dir + "A.TXT", "a");
  Write(dir + "B.TXT", "b");
  EXPECT_EQ(Run("BUCH " + root + "/gibtsnicht"),
            Lines({"A.TXT", "BUCH.TRE", "BUCH.TIN"}) + kFailed);
  EXPECT_FALSE(fs::exists(root + "/gibtsnicht"));
}

TEST_F(ZwCopyTest, ProjectThatDoesNotLoad) {
  EXPECT_EQ(Run("FEHLT " + target), kLoadFailed);
  MakeProject("NULL", {{0, "A.TXT"}});  // a level of 0 does not load
  Write(dir + "A.TXT", "a");
  EXPECT_EQ(Run("NULL " + target), kLoadFailed);
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(ZwCopyTest, ProjectNameWithADirectoryIsRefused) {
  MakeProject("BUCH", {{1, "A.TXT"}});
  Write(dir + "A.TXT", "a");
  const std::string before = Read(dir + "BUCH.tre");
  for (const char* name : {"../projekt/BUCH", "./BUCH", "..", "sub\\BUCH"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(std::string("'") + name + "' " + target), kLoadFailed);
  }
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(Read(dir + "BUCH.tre"), before);
}

TEST_F(ZwCopyTest, HeapBudgetFromTheEnvironment) {
  MakeProject("BUCH", {{1, "A.TXT"}});
  Write(dir + "A.TXT", "a");
  EXPECT_EQ(Run("BUCH " + target, nullptr, "ZWEIG_HEAP=64K"), kNoMemory);
  EXPECT_TRUE(fs::is_empty(target));
  // A value that is no size keeps the default budget.
  EXPECT_EQ(Run("BUCH " + target, nullptr, "ZWEIG_HEAP=64X"),
            Lines({"A.TXT", "BUCH.TRE", "BUCH.TIN"}));
}

TEST_F(ZwCopyTest, TargetThatIsTheCurrentDirectoryIsRefused) {
  MakeProject("BUCH", {{1, "A.TXT"}});
  Write(dir + "A.TXT", "Inhalt");
  fs::create_directory_symlink(dir, root + "/verweis");
  const std::string before = Read(dir + "BUCH.tre");
  for (const std::string& dest : {std::string("."), std::string("./"), dir, root + "/projekt",
                                  std::string("../projekt"), root + "/verweis"}) {
    SCOPED_TRACE(dest);
    EXPECT_EQ(Run("BUCH " + dest), "Fehler: Das Ziel-Verzeichnis ist das aktuelle Verzeichnis\n");
  }
  EXPECT_EQ(Read(dir + "A.TXT"), "Inhalt");
  EXPECT_EQ(Read(dir + "BUCH.tre"), before);
}

// In a terminal a key press stops the walk after the current file; the key
// is typed before the program starts, through a pseudo terminal.
TEST_F(ZwCopyTest, KeyPressStopsTheWalk) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  constexpr int kFiles = 300;
  std::vector<std::pair<int, std::string>> topics;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "K" + std::to_string(i) + ".TXT";
    topics.push_back({1, name});
    Write(dir + name, name);
  }
  MakeProject("VIELE", topics);
  const std::string out = RunWithAKeyTyped("VIELE");
  EXPECT_NE(out.find("Kopiere Datei: VIELE.TRE\r\nKopiere Datei: VIELE.TIN\r\n"
                     "Fehler: Irgendwas hat nicht geklappt"),
            std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(target + "VIELE.TIN"));
  EXPECT_LT(std::distance(fs::directory_iterator(target), fs::directory_iterator()), kFiles);
}

// A full disk: the copy that does not fit fails and is reported, and the
// earlier copy in the target stays whole; the program is not ended by the
// size limit.
TEST_F(ZwCopyTest, FullDiskKeepsTheEarlierCopies) {
  MakeProject("BUCH", {{1, "A.TXT"}, {1, "B.TXT"}});
  Write(dir + "A.TXT", "klein");
  Write(dir + "B.TXT", std::string(5000, 'b'));
  Write(target + "B.TXT", "alte Kopie");
  int code = -1;
  EXPECT_EQ(Run("BUCH ../ziel", &code, "", 2),
            Lines({"A.TXT", "B.TXT", "BUCH.TRE", "BUCH.TIN"}) + kFailed);
  EXPECT_EQ(code, 1);  // the failure, not the size limit, ends it
  EXPECT_EQ(Read(target + "A.TXT"), "klein");
  EXPECT_EQ(Read(target + "B.TXT"), "alte Kopie");
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 4);
  EXPECT_TRUE(fs::exists(target + "BUCH.TIN"));
}

// A linked name that is a named pipe or an endless device is a file that
// cannot be opened: its copy fails at once. A linked target keeps its link.
TEST_F(ZwCopyTest, PipesAndDevicesFailAndLinkedTargetsStayLinks) {
  ASSERT_EQ(mkfifo((dir + "ROHR.TXT").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir + "NULL.TXT");
  for (const char* name : {"ROHR.TXT", "NULL.TXT"}) {
    MakeProject("BUCH", {{1, name}});
    EXPECT_EQ(Run("BUCH ../ziel"), Lines({name, "BUCH.TRE", "BUCH.TIN"}) + kFailed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + name)));
  }
  MakeProject("BUCH", {{1, "A.TXT"}});
  Write(dir + "A.TXT", "neu");
  Write(root + "/echt.txt", "alt");
  fs::create_symlink(root + "/echt.txt", target + "A.TXT");
  EXPECT_EQ(Run("BUCH ../ziel"), Lines({"A.TXT", "BUCH.TRE", "BUCH.TIN"}));
  EXPECT_TRUE(fs::is_symlink(target + "A.TXT"));
  EXPECT_EQ(Read(root + "/echt.txt"), "neu");
}

// A copy onto the source itself (here through a project name that names the
// target's folder) fails instead of truncating the source.
TEST_F(ZwCopyTest, CopyOntoItselfFailsWithoutTruncating) {
  MakeProject("BUCH", {{1, ""}});
  const std::string tre = Read(dir + "BUCH.tre");
  // The name would lead from the target back to the project: refused.
  EXPECT_EQ(Run("../projekt/BUCH ../ziel"), kLoadFailed);
  EXPECT_EQ(Read(dir + "BUCH.tre"), tre);
  EXPECT_EQ(Read(dir + "BUCH.tin").size(), 2u);
}

// The heap rules, in-process: the copy buffer needs one free block of 65521
// bytes (without the reserve); loading needs the reserve.
TEST_F(ZwCopyTest, MemoryForTheCopyBuffer) {
  MakeProject("BUCH", {{1, "A.TXT"}});
  Write(dir + "A.TXT", "a");
  const std::string cwd = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ResetHeap();
  SetCrtPlainMode(true);
  const std::size_t loaded = sizeof(TreeCursor) + 2 * sizeof(TreeNode) + kTopicRecordSize;
  struct Case {
    std::size_t capacity;
    std::string output;
    int exitCode;
  } cases[] = {
      {loaded + zwcopy::kCopyBufferSize - 1, kNoMemory, 1},
      {loaded + zwcopy::kCopyBufferSize, Lines({"A.TXT", "BUCH.TRE", "BUCH.TIN"}), 0},
      {loaded + kDefaultHeapReserve - 1, kLoadFailed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    fs::remove_all(target);
    fs::create_directories(target);
    SetHeapCapacity(c.capacity);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zwcopy::RunZwCopy({"BUCH", target}), c.exitCode);
    std::fflush(stdout);
    EXPECT_EQ(PipeOutputAsCp437(testing::internal::GetCapturedStdout()), c.output);
    EXPECT_EQ(HeapInUse(), 0u);
    EXPECT_EQ(fs::exists(target + "A.TXT"), c.output.find("A.TXT") != std::string::npos);
  }
  SetCrtPlainMode(false);
  ResetHeap();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// The contents of the files after the one being named are copied ahead on
// threads of their own; what a run leaves, says and ends with is what a run
// that copies one file after the other leaves, says and ends with.
class ZwCopyAheadTest : public ZwCopyTest {
 protected:
  // A project of count linked files K0.TXT ... (each holding its name).
  std::vector<std::string> MakeFiles(const std::string& project, int count) {
    std::vector<std::pair<int, std::string>> topics;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("K" + std::to_string(i) + ".TXT");
      topics.push_back({1, names.back()});
      Write(dir + names.back(), names.back());
    }
    MakeProject(project, topics);
    return names;
  }
  std::vector<std::string> TargetNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  static int OpenDescriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) ++n;
    if (d != nullptr) closedir(d);
    return n;
  }
};

// A copy that fails midway (a missing file, a folder in the way, a file too
// large for the disk) stops the run there: the files after it, copied
// ahead or not, are not in the target, and no scratch file is left.
TEST_F(ZwCopyAheadTest, FailureMidwayLeavesNothingAfterIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string& name)> spoil;  // the 21st file
    int limitBlocks;
  } cases[] = {
      {"missing file", [this](const std::string& name) { fs::remove(dir + name); }, 0},
      {"folder at the name",
       [this](const std::string& name) { fs::create_directories(target + name); }, 0},
      {"full disk", [this](const std::string& name) { Write(dir + name, std::string(40000, 'x')); },
       64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<std::string> names = MakeFiles("BUCH", 60);
    c.spoil(names[20]);
    int code = -1;
    std::vector<std::string> printed(names.begin(), names.begin() + 21);
    printed.push_back("BUCH.TRE");
    printed.push_back("BUCH.TIN");
    EXPECT_EQ(Run("BUCH " + target, &code, "", c.limitBlocks), Lines(printed) + kFailed);
    EXPECT_EQ(code, 1);
    std::vector<std::string> expected(names.begin(), names.begin() + 20);
    expected.push_back("BUCH.TRE");
    expected.push_back("BUCH.TIN");
    if (fs::is_directory(target + names[20])) expected.push_back(names[20]);
    EXPECT_EQ(TargetNames(), Sorted(expected));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Read(target + names[i]), names[i]);
  }
}

// A key stops the run after the file being copied: exactly the files
// reported are in the target, none of those copied ahead.
TEST_F(ZwCopyAheadTest, KeyPressLeavesExactlyTheFilesReported) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::vector<std::string> names = MakeFiles("VIELE", 400);
  const std::string out = RunWithAKeyTyped("VIELE");
  std::vector<std::string> reported;
  const std::string prefix = "Kopiere Datei: ";
  for (std::size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at)) {
    at += prefix.size();
    reported.push_back(out.substr(at, out.find('\r', at) - at));
  }
  ASSERT_GE(reported.size(), 2u) << out;
  EXPECT_LT(reported.size(), names.size() + 2) << "the key did not stop the run";
  EXPECT_EQ(reported.back(), "VIELE.TIN");
  EXPECT_NE(out.find("Fehler: Irgendwas hat nicht geklappt"), std::string::npos) << out;
  EXPECT_EQ(TargetNames(), Sorted(reported));
  for (std::size_t i = 0; i + 2 < reported.size(); ++i) EXPECT_EQ(reported[i], names[i]);
}

// Names that are in the target already, or that the run copies to twice
// (in another case too), are copied in their turn and replace what is
// there; the run goes on with the copies ahead.
TEST_F(ZwCopyAheadTest, NamesTakenAlreadyAreReplacedInTurn) {
  std::vector<std::pair<int, std::string>> topics;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "K" + std::to_string(i) + ".TXT";
    topics.push_back({1, name});
    Write(dir + name, name);
  }
  topics[25].second = "K3.TXT";
  topics[30].second = "k4.txt";
  Write(dir + "k4.txt", "K4.TXT");
  Write(target + "K10.TXT", "alt");
  Write(target + "k11.txt", "alt");
  fs::create_symlink("K12.ECHT", target + "K12.TXT");
  MakeProject("BUCH", topics);
  std::vector<std::string> printed;
  for (const auto& topic : topics) printed.push_back(topic.second);
  printed.push_back("BUCH.TRE");
  printed.push_back("BUCH.TIN");
  int code = -1;
  EXPECT_EQ(Run("BUCH " + target, &code), Lines(printed));
  EXPECT_EQ(code, 0);
  std::vector<std::string> expected = {"BUCH.TRE", "BUCH.TIN", "k11.txt", "K12.ECHT"};
  for (int i = 0; i < 40; ++i) {
    if (i != 11 && i != 25 && i != 30) expected.push_back("K" + std::to_string(i) + ".TXT");
  }
  EXPECT_EQ(TargetNames(), Sorted(expected));
  EXPECT_EQ(Read(target + "K10.TXT"), "K10.TXT");
  EXPECT_EQ(Read(target + "k11.txt"), "K11.TXT");
  EXPECT_TRUE(fs::is_symlink(target + "K12.TXT"));
  EXPECT_EQ(Read(target + "K12.ECHT"), "K12.TXT");
  EXPECT_EQ(Read(target + "K3.TXT"), "K3.TXT");
  EXPECT_EQ(Read(target + "K4.TXT"), "K4.TXT");
}

// The copies ahead in-process: taken in order, a copy whose name was taken
// meanwhile fails to be named and leaves that file alone, the copies after
// one dropped are made again, and the copies not taken leave no file and
// no open descriptor behind.
TEST_F(ZwCopyAheadTest, CopiesAheadAreTakenInOrderOrLeaveNothing) {
  const std::vector<std::string> names = MakeFiles("BUCH", 50);
  std::vector<zwcopy::CopiesAhead::Copy> copies;
  for (const std::string& name : names) copies.push_back({dir + name, target + name});
  copies[7].source.clear();  // one the program makes itself
  const int open = OpenDescriptors();
  for (std::size_t threads : {std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(threads);
    fs::remove_all(target);
    fs::create_directories(target);
    {
      zwcopy::CopiesAhead ahead(copies, 4, threads);
      for (std::size_t i = 0; i < 30; ++i) {
        if (i == 12) Write(target + names[i], "schon da");
        std::unique_ptr<FileReplacement> copy = ahead.Take(i);
        if (i == 7 || i == 12) {
          EXPECT_TRUE(copy == nullptr || !copy->Commit()) << i;
          ahead.DropAfter(i);
          continue;
        }
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_TRUE(copy->Commit()) << i;
      }
    }
    EXPECT_EQ(Read(target + names[12]), "schon da");
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < 30; ++i) {
      if (i != 7) expected.push_back(names[i]);
      if (i != 7 && i != 12) {
        EXPECT_EQ(Read(target + names[i]), names[i]);
      }
    }
    EXPECT_EQ(TargetNames(), Sorted(expected));
    EXPECT_EQ(OpenDescriptors(), open);
  }
}

}  // namespace
