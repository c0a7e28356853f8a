/*
 * Drives the installation's form, copying and unpacking behind the headless terminal, from a
 * package of tiny files into a scratch folder. A test queues its key steps before it calls
 * RunInstall or RunInstallForm, because the program's wait for a key is what runs them. The
 * fixture answers the starting of programs itself and records each call in runs. Results are then
 * read from the transcript, the folders and the screen, and TearDown demands that no step is left.
 * One test lets shell scripts really run, and the last one starts the built program without a
 * terminal.
 */
#include "tools/install/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/file_faults.h"
#include "../../support/headless_session.h"
#include "common/host/files.h"

namespace {

namespace fs = std::filesystem;

// The order matters: files are copied in it, and the expected transcript is built from it. doku
// goes to DOKU in the projects folder, the others to the program folder.
const char* const kPackage[] = {"pro",  "zwcopy", "zwshow", "zweig", "zwword",    "toola",
                                "doku", "toolb",  "toolc",  "toold", "zweig.opt", "LIESMICH.TXT"};

// The form window is centred: 65x13 at column 8, row 7; its interior
// starts one cell further in.
constexpr int kFormCol = 8;
constexpr int kFormRow = 7;

std::string ScreenText(int col, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(PeekChar(col + i, row));
  return text;
}
// Text at (col, row) of the form window's interior.
std::string FormText(int col, int row, int length) {
  // Offset 0 is the frame, so the first interior cell is (1, 1). FormText(43, 2, 20) reads columns
  // 51 to 70 of row 9, the first input field.
  return ScreenText(kFormCol + col, kFormRow + row, length);
}
bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (ScreenText(1, row, kScreenCols).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Read(const fs::path& path) {
  // A missing file reads as an empty string, just like an empty one.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One run as the fixture's runner saw it. Directory, environment and file contents are noted
// during the call, because they may have changed by the time a test looks: doku is deleted after
// it ran.
struct ProgramCall {
  std::string program;
  std::vector<std::string> args;
  std::string dir;
  std::string programs, batch, projects;  // the environment it was run with
  std::string contents;                   // what the program's file held then
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Gives each test its own package, target paths and program runner. The scratch folder is a
// member, so it exists before SetUp and is removed after TearDown has ended the session.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessSession();
    install::ResetInstall();
    root = scratch.Path();
    fs::create_directory(root / "pkg");
    for (const char* name : kPackage) std::ofstream(root / "pkg" / name) << "<" << name << ">";
    fs::permissions(root / "pkg" / "toolb", fs::perms::owner_all, fs::perm_options::add);
    paths.source = (root / "pkg").string();
    paths.program = (root / "prog").string();
    paths.batch = paths.program;
    paths.projects = (root / "proj").string();
    SetProgramRunnerForTests(
        [this](const std::string& program, const std::vector<std::string>& args) {
          // The call is recorded before the outcome is chosen, so runs counts failed starts and
          // failures too.
          runs.push_back({program, args, CurrentDir(), Env("ZWEIG_PROGRAMME"), Env("ZWEIG_BATCH"),
                          Env("ZWEIG_PROJEKTE"), Read(program)});
          ProgramRun result;
          result.started = !(toolbFails && program.find("toolb") != std::string::npos);
          // The test for empty is needed: find of an empty string matches at 0, and every run
          // would get failingStatus.
          if (!failing.empty() && program.find(failing) != std::string::npos) {
            result.exitCode = failingStatus;
          }
          return result;
        });
    steps.Install();
  }
  void TearDown() override {
    // A step left over means that the program asked for fewer keys than the test expected.
    EXPECT_TRUE(steps.Done());
    install::ResetInstall();
    EndHeadlessSession();
  }
  std::vector<std::string> Lines() const { return install::Transcript(); }

  ScratchFolder scratch{"zw_install"};
  fs::path root;
  install::InstallPaths paths;
  IdleSteps steps;
  std::vector<ProgramCall> runs;
  bool toolbFails = false;
  std::string failing;  // the unpacking program that ends with failingStatus
  int failingStatus = 0;
};

const std::string kEsc = "\x1b";
// Extended keys arrive as a zero byte and a scan code. The length 2 is needed, since the string
// would otherwise end at the zero.
const std::string kDown = std::string("\0P", 2);
const std::string kUp = std::string("\0H", 2);

TEST_F(InstallTest, FormShowsLabelsValuesAndLegendThenEscEscLeaves) {
  paths.source = "/short";
  steps.Add(
      [] {
        EXPECT_EQ(ScreenText(kFormCol + 20, kFormRow, 24), " ZWEIGWERK-Installation ");
        EXPECT_EQ(FormText(2, 2, 40), "Lfw./Pfad der zu installierenden Dateien");
        EXPECT_EQ(FormText(2, 3, 62), std::string(61, '_') + " ");
        EXPECT_EQ(FormText(2, 5, 29), "Lfw./Pfad f\x81r die EXE-Dateien");
        EXPECT_EQ(FormText(2, 7, 29), "Lfw./Pfad f\x81r die BAT-Dateien");
        EXPECT_EQ(FormText(2, 9, 22), "Lfw./Pfad f\x81r Projekte");
        EXPECT_EQ(FormText(15, 11, 34), "<Return> <Down> <Up> <ESC> <2*ESC>");
        EXPECT_EQ(FormText(43, 2, 20), "/short" + std::string(14, ' '));
        // The field is 20 cells wide, from 43 to 62; both its ends are checked, against the
        // reversed attribute of the label.
        EXPECT_EQ(PeekAttr(kFormCol + 43, kFormRow + 2), 0x07);
        EXPECT_EQ(PeekAttr(kFormCol + 62, kFormRow + 2), 0x07);
        EXPECT_EQ(PeekAttr(kFormCol + 2, kFormRow + 2), 0x70);
        EXPECT_EQ(PeekAttr(kFormCol + 43, kFormRow + 5), 0x07);
        EXPECT_EQ(PeekAttr(kFormCol + 43, kFormRow + 9), 0x07);
      },
      kEsc + kEsc);
  EXPECT_EQ(install::RunInstall(paths), 0);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(runs.empty());
  EXPECT_FALSE(fs::exists(root / "prog"));
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(InstallTest, FirstEscRestoresTheFieldSecondLeaves) {
  paths.source = "/short";
  steps.Add(nullptr, "xyz");
  // The first key typed into a field replaces its old value instead of being added to it.
  steps.Add([] { EXPECT_EQ(FormText(43, 2, 20), "xyz" + std::string(17, ' ')); }, kEsc);
  steps.Add([] { EXPECT_EQ(FormText(43, 2, 20), "/short" + std::string(14, ' ')); }, kEsc);
  EXPECT_EQ(install::RunInstallForm(paths), KeyEsc);
  EXPECT_EQ(paths.source, "/short");
}

TEST_F(InstallTest, EditedPathsLoseFinalSeparatorKeepCaseAndFieldsWrap) {
  // Up from the first field wraps to the fourth, Down from the fourth to the first.
  steps.Add(nullptr, kUp + "Ab\\Cd\\\\" + kDown);
  steps.Add([] { EXPECT_EQ(FormText(43, 9, 20), "Ab/Cd" + std::string(15, ' ')); }, "a:\\" + kUp);
  // One more Up goes from the fourth field to the third, the batch path, where /x/ is typed; Enter
  // accepts the form and stores it as /x.
  steps.Add([] { EXPECT_EQ(FormText(43, 2, 20), "a:" + std::string(18, ' ')); }, kUp + "/x/\r");
  EXPECT_EQ(install::RunInstallForm(paths), KeyEnter);
  EXPECT_EQ(paths.source, "a:");
  EXPECT_EQ(paths.batch, "/x");
  EXPECT_EQ(paths.projects, "Ab/Cd");
}

TEST_F(InstallTest, CleanPath) {
  // Backslashes become slashes and all separators at the end go, even the one that is the whole
  // path: / leaves an empty string.
  const std::pair<std::string, std::string> cases[] = {{"a:\\", "a:"},
                                                       {"/home/Ich/zweig/", "/home/Ich/zweig"},
                                                       {"C:\\ZWEIG", "C:/ZWEIG"},
                                                       {"x//", "x"},
                                                       {"/", ""},
                                                       {"", ""}};
  for (const auto& [typed, stored] : cases) {
    std::string path = typed;
    install::CleanPath(path);
    EXPECT_EQ(path, stored) << typed;
  }
}

TEST_F(InstallTest, AnswerOtherThanJReturnsToTheFormWithValuesKept) {
  const std::string typed = (root / "Neu").string();
  steps.Add(nullptr, kDown + typed);
  steps.Add(nullptr, "\r");
  steps.Add(
      [] {
        // The question's window is 52x3 at column 15, row 12.
        EXPECT_EQ(ScreenText(16, 13, 50), " Soll mit der Installation begonnen werden (J/N)? ");
        EXPECT_EQ(ScreenText(36, 12, 9), " Achtung ");
        EXPECT_EQ(PeekAttr(16, 13), 0x70);
      },
      "n");
  steps.Add([&] { EXPECT_EQ(FormText(43, 5, 20), typed.substr(0, 20)); }, kEsc + kEsc);
  install::RunInstall(paths);
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(fs::exists(root / "Neu"));
}

TEST_F(InstallTest, FullInstallCreatesLevelsCopiesAndRunsBothPrograms) {
  // Three levels are missing, a, a/b and a/b/prog, yet the transcript has one line for the whole
  // path.
  paths.program = (root / "a" / "b" / "prog").string();
  paths.batch = paths.program;
  const std::string src = paths.source, prog = paths.program, proj = paths.projects;
  steps.Add(nullptr, "\r");
  steps.Add(nullptr, "j");
  EXPECT_EQ(install::RunInstall(paths), 0);

  std::vector<std::string> expected = {"Erzeuge Verzeichnis " + prog, "Erzeuge Verzeichnis " + proj,
                                       "Erzeuge Verzeichnis " + proj + "/DOKU"};
  for (const char* name : kPackage) {
    std::string target = std::string(name) == "doku" ? proj + "/DOKU/" : prog + "/";
    expected.push_back("Kopiere " + src + "/" + name + " nach " + target + name);
  }
  expected.push_back("Extrahiere " + proj + "/DOKU/doku");
  expected.push_back("Extrahiere " + prog + "/toolb");
  expected.push_back("Die Installation ist erfolgreich beendet worden");
  EXPECT_EQ(Lines(), expected);

  for (const char* name : kPackage) {
    if (std::string(name) == "doku") continue;
    EXPECT_EQ(Read(fs::path(prog) / name), std::string("<") + name + ">") << name;
  }
  // The manual's unpacking program ran as copied, and is gone since: the
  // projects folder keeps nothing of the package's own unpacking.
  EXPECT_FALSE(fs::exists(fs::path(proj) / "DOKU" / "doku"));
  EXPECT_TRUE(fs::status(fs::path(prog) / "toolb").permissions() ==
              fs::status(root / "pkg" / "toolb").permissions());

  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, proj + "/DOKU/doku");
  // This is what the runner read during the call; the file itself is gone by now.
  EXPECT_EQ(runs[0].contents, "<doku>");
  EXPECT_EQ(runs[0].dir, proj + "/DOKU/");
  EXPECT_TRUE(runs[0].args.empty());
  EXPECT_EQ(runs[1].program, prog + "/toolb");
  EXPECT_EQ(runs[1].dir, prog + "/");
  EXPECT_TRUE(runs[1].args.empty());
  // The unpacking programs learn the form's directories from the environment.
  for (const ProgramCall& run : runs) {
    EXPECT_EQ(run.programs, prog);
    EXPECT_EQ(run.batch, prog);
    EXPECT_EQ(run.projects, proj);
  }
  EXPECT_TRUE(ScreenShows("Die Installation ist erfolgreich beendet worden"));
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(InstallTest, ExistingDirectoriesAreNotCreatedAgain) {
  // proj and proj/doku exist (in another case); a file named like the
  // program directory plus more letters is no directory of that name.
  fs::create_directories(root / "proj" / "doku");
  std::ofstream(root / "progx") << "x";
  std::ofstream(root / "prog.txt") << "x";
  steps.Add(nullptr, "\r");
  // The capital letter is accepted like the small one.
  steps.Add(nullptr, "J");
  install::RunInstall(paths);
  std::vector<std::string> made;
  for (const std::string& line : Lines()) {
    if (line.rfind("Erzeuge", 0) == 0) made.push_back(line);
  }
  EXPECT_EQ(made, std::vector<std::string>{"Erzeuge Verzeichnis " + paths.program});
  ASSERT_EQ(runs.size(), 2u);
  // The folder found on disk is used in its own spelling, doku and not DOKU.
  EXPECT_EQ(runs[0].program, paths.projects + "/doku/doku");
  EXPECT_EQ(runs[0].contents, "<doku>");
}

TEST_F(InstallTest, UnstartableUnpackerGivesTheMessageAndInstallationEnds) {
  toolbFails = true;
  steps.Add(nullptr, "\r");
  steps.Add(nullptr, "j");
  // A program that cannot be started brings up a message that waits for a key, so this test needs
  // a third step.
  steps.Add(
      [] {
        EXPECT_EQ(ScreenText(11, 13, 59),
                  "Die Ausf\x81hrung eines externen Programmes hat nicht geklappt");
        EXPECT_EQ(PeekAttr(11, 13), 0x70);
      },
      " ");
  EXPECT_EQ(install::RunInstall(paths), 1);
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Die Installation ist nicht vollst\x84ndig durchgef\x81hrt worden");
  EXPECT_FALSE(ScreenShows("geklappt"));
}

// An unpacking program that ends with another status than 0 has left
// something out (a full disk, a file in the way): the installation is not
// complete, whichever of the two it was, and the other one still runs.
TEST_F(InstallTest, UnpackerEndingWithAFailureLeavesTheInstallationIncomplete) {
  // 137 (128 + 9) is how a shell reports a program ended by signal 9; it must count as a failure
  // like 1.
  const std::pair<const char*, int> cases[] = {{"doku", 1}, {"toolb", 1}, {"toolb", 128 + 9}};
  for (const auto& [program, status] : cases) {
    // The rounds share one fixture, so the installer's state and the recorded runs start afresh;
    // without the clear, runs would hold 4 calls in the second round.
    install::ResetInstall();
    runs.clear();
    failing = program;
    failingStatus = status;
    // Two steps are enough here: a program that started and then failed brings no message to
    // confirm, and a further wait for a key would fail the test.
    steps.Add(nullptr, "\r");
    steps.Add(nullptr, "j");
    EXPECT_EQ(install::RunInstall(paths), 1) << program;
    EXPECT_EQ(runs.size(), 2u) << program;
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "Die Installation ist nicht vollst\x84ndig durchgef\x81hrt worden")
        << program;
    EXPECT_FALSE(ScreenShows("erfolgreich")) << program;
    EXPECT_FALSE(ScreenShows("geklappt")) << program;
  }
}

// The same with programs that really run: the package's doku and toolb are
// shell scripts here, and doku fails.
TEST_F(InstallTest, RealUnpackerStatusIsSeen) {
  // Takes away the fixture's runner so that the scripts are started as real processes; runs stays
  // empty.
  SetProgramRunnerForTests(nullptr);
  std::ofstream(root / "pkg" / "doku") << "#!/bin/sh\necho Nichts ausgepackt\nexit 1\n";
  std::ofstream(root / "pkg" / "toolb") << "#!/bin/sh\necho ausgepackt >unpacked\nexit 0\n";
  for (const char* name : {"doku", "toolb"}) {
    fs::permissions(root / "pkg" / name, fs::perms::owner_all, fs::perm_options::add);
  }
  steps.Add(nullptr, "\r");
  steps.Add(nullptr, "j");
  EXPECT_EQ(install::RunInstall(paths), 1);
  EXPECT_EQ(Read(root / "prog" / "unpacked"), "ausgepackt\n");  // toolb ran in its folder
  EXPECT_EQ(Lines().back(), "Die Installation ist nicht vollst\x84ndig durchgef\x81hrt worden");
}

TEST_F(InstallTest, MissingSourcesAndCopiesOntoThemselvesLeaveFilesAlone) {
  // The package is installed onto itself: nothing may be truncated. A file
  // missing from the package is skipped.
  fs::remove(root / "pkg" / "zweig.opt");
  // Source and target are now the same files, and opening the target for writing would empty the
  // source before it is read.
  paths.program = paths.source;
  paths.batch = paths.source;
  steps.Add(nullptr, "\r");
  steps.Add(nullptr, "j");
  install::RunInstall(paths);
  for (const char* name : kPackage) {
    if (std::string(name) == "zweig.opt") continue;
    EXPECT_EQ(Read(root / "pkg" / name), std::string("<") + name + ">") << name;
  }
  EXPECT_FALSE(fs::exists(root / "pkg" / "zweig.opt"));
  EXPECT_EQ(Lines().back(), "Die Installation ist erfolgreich beendet worden");
}

// A full disk: the copies that do not fit are reported, the earlier
// installed files stay whole, and the installation does not claim success.
TEST_F(InstallTest, FullDiskReportsTheFilesAndKeepsTheEarlierOnes) {
  fs::create_directories(root / "prog");
  for (const char* name : {"zweig", "zwword"}) {
    // 4000 bytes exceed the limit of 1000 set below, while the other files, a few bytes each, fit.
    std::ofstream(root / "pkg" / name) << std::string(4000, 'n');
    std::ofstream(root / "prog" / name) << "alt";
  }
  steps.Add(nullptr, "\r");
  steps.Add(nullptr, "j");
  {
    // The block ends the limit before the checks; it holds for all files this process writes.
    FileSizeLimit full(1000);
    install::RunInstall(paths);
  }
  std::vector<std::string> failed;
  const std::vector<std::string> lines = Lines();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "  Fehler: Die Datei konnte nicht kopiert werden")
      failed.push_back(lines[i - 1]);
  }
  EXPECT_EQ(failed, (std::vector<std::string>{
                        "Kopiere " + paths.source + "/zweig nach " + paths.program + "/zweig",
                        "Kopiere " + paths.source + "/zwword nach " + paths.program + "/zwword"}));
  EXPECT_EQ(lines.back(), "Die Installation ist nicht vollst\x84ndig durchgef\x81hrt worden");
  EXPECT_FALSE(ScreenShows("erfolgreich"));
  // The old contents remain, so a copy that fails must not have touched the installed file.
  EXPECT_EQ(Read(root / "prog" / "zweig"), "alt");
  EXPECT_EQ(Read(root / "prog" / "zwword"), "alt");
  EXPECT_EQ(Read(root / "prog" / "zwcopy"), "<zwcopy>");
}

TEST_F(InstallTest, NotEnoughMemoryForTheCopyBuffer) {
  // One byte too few for the buffer. No steps are queued: the program must give up before the form
  // asks for a key.
  SetHeapCapacity(install::kCopyBufferSize - 1);
  EXPECT_EQ(install::RunInstall(paths), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Es ist nicht gen\x81gend Speicher f\x81r das INSTALL-Programm",
                         "vorhanden! Das Programm wurde abgebrochen."}));
  EXPECT_TRUE(ScreenShows("vorhanden! Das Programm wurde abgebrochen."));
}

TEST_F(InstallTest, MakePathCreatesEveryMissingLevel) {
  install::MakePath("");
  const std::string deep = (root / "x" / "y" / "z").string();
  install::MakePath(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(install::DirectoryFound(deep));
  EXPECT_FALSE(install::DirectoryFound((root / "x" / "y" / "w").string()));
  std::ofstream(root / "x" / "file") << "x";
  EXPECT_FALSE(install::DirectoryFound((root / "x" / "file").string()));
}

TEST_F(InstallTest, DefaultsAreHostFolders) {
  const char* oldHome = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = oldHome != nullptr ? oldHome : "";
  // The final slash is kept when the folder names are appended, which gives the double slash
  // below.
  setenv("HOME", "/home/Tester/", 1);
  install::InstallPaths defaults = install::DefaultPaths();
  if (oldHome != nullptr) setenv("HOME", saved.c_str(), 1);
  // The running program here is the test itself, so its folder is the expected source.
  EXPECT_EQ(defaults.source, fs::read_symlink("/proc/self/exe").parent_path().string());
  EXPECT_EQ(defaults.program, "/home/Tester//zweig");
  EXPECT_EQ(defaults.batch, "/home/Tester//zweig");
  EXPECT_EQ(defaults.projects, "/home/Tester//projects");
}

// Uses no fixture: the built program runs as a process of its own, with input and output away from
// any terminal and its error text caught in a file.
TEST(InstallProgram, WithoutATerminalSaysSoAndEnds) {
  const std::string program = ZW_BIN_DIR "/install";
  if (!fs::exists(program)) GTEST_SKIP() << "the install program is not built";
  const std::string command = "'" + program + "' </dev/null >/dev/null 2>/tmp/zw_install_err";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string err = Read("/tmp/zw_install_err");
  fs::remove("/tmp/zw_install_err");
  EXPECT_EQ(err, "install: Die Installation braucht ein Terminal (Standard-Ein- und -Ausgabe).\n");
}

}  // namespace
