// The package as make-package.sh builds it (once per test run, into the
// build folder): its files, that each of them runs, and the two unpacking
// programs into empty folders and into folders that hold their files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../support/headless_session.h"
#include "common/host/cp437.h"
#include "common/host/process.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "tests/support/plain_output.h"
#include "zweig/config/options.h"

namespace {

namespace fs = std::filesystem;

// The expected headings, example files and manual pages are read from kSource when the tests run,
// so a change there needs a freshly built package, not a change to these tests.
const fs::path kPackage = ZW_TEST_PACKAGE_DIR;
const fs::path kSource = ZW_SOURCE_DIR;

// Binary mode keeps CR LF as it is in the file. A file that cannot be opened reads as an empty
// string, so callers that must tell the two apart check for existence first.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A status of -1 means that popen itself failed and nothing ran.
struct Ran {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
};

// Runs a shell command line in folder, with stdin from /dev/null and
// standard error joined to the output.
Ran RunIn(const fs::path& folder, const std::string& command) {
  const std::string line =
      "cd " + ShellQuote(folder.string()) + " && " + command + " </dev/null 2>&1";
  Ran run;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = PipeOutputAsCp437(run.output);
  return run;
}

// The result is already quoted for the shell, so arguments are appended after it with a blank in
// front.
std::string Program(const std::string& name) {
  return ShellQuote((kPackage / name).string());
}

// Every file and link below folder with its contents (a link: its target).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // The map sorts by relative path, so the order in which the file system lists entries does not
  // matter when two snapshots are compared. Folders get no entry of their own; they show only
  // through the files in them.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    // Links are tested first because is_regular_file follows them: a link to a file would be
    // stored as that file's contents, and one with a missing target would be left out.
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = Read(entry.path());
    }
  }
  return files;
}

// A text of the sources (UTF-8, LF) as the package carries it: CP437, CR LF.
std::string DosText(const std::string& utf8) {
  std::string out;
  for (char c : Utf8ToCp437(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct Heading {
  int level;
  std::string text;
  bool operator==(const Heading&) const = default;
};

// The headings of the manual's source, in CP437.
std::vector<Heading> ManualHeadings() {
  std::vector<Heading> headings;
  std::ifstream in(kSource / "docs" / "handbuch.md");
  std::string line;
  while (std::getline(in, line)) {
    // The position of the first character that is not # is also the heading's level: "## Titel"
    // gives 2, and the text starts at 3. Ordinary text gives 0, an empty line npos, and a # with
    // no blank after the run is no heading.
    const std::size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    headings.push_back({static_cast<int>(hashes), Utf8ToCp437(line.substr(hashes + 1))});
  }
  return headings;
}

// Walks the siblings in the loop and goes down to the children by recursion, a parent before its
// children. That is the order in which headings stand in a text, so the result can be compared
// with ManualHeadings entry by entry. Both vectors grow together: entry i of files belongs to
// entry i of headings.
void CollectHeadings(const TreeNode* node, int level, std::vector<Heading>& headings,
                     std::vector<std::string>& files) {
  for (; node != nullptr; node = node->next) {
    const auto* record = reinterpret_cast<const TopicRecord*>(node->data);
    headings.push_back({level, TopicHeading(*record)});
    files.push_back(TopicFileName(*record));
    CollectHeadings(node->firstChild, level + 1, headings, files);
  }
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installer stands for the whole package here. A skip in SetUp also keeps the test's body
    // from running, so the tests can take the package for granted.
    if (!fs::exists(kPackage / "install")) {
      GTEST_SKIP() << "no package in " << kPackage
                   << ": make-package.sh was skipped, a program it needs is not built";
    }
  }
  ScratchFolder scratch{"zw_package"};
};

TEST_F(PackageTest, HoldsTheInstallerAndExactlyTheFilesItCopies) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kPackage)) {
    names.push_back(entry.path().filename().string());
    const bool executable =
        (fs::status(entry.path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
    const bool data = names.back() == "zweig.opt" || names.back() == "LIESMICH.TXT";
    // Fails both ways: for a program without its execute bit and for a data file that has one.
    EXPECT_EQ(executable, !data) << names.back();
  }
  // A folder is listed in no fixed order. The sort goes by byte value, which puts the capitals of
  // LIESMICH.TXT before the small letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LIESMICH.TXT", "doku", "install", "pro", "toola",
                                             "toolb", "toolc", "toold", "zwcopy", "zweig",
                                             "zweig.opt", "zwshow", "zwword"}));
}

TEST_F(PackageTest, ShippedSettingsAndReadMe) {
  const std::string opt = Read(kPackage / "zweig.opt");
  // Must stop the test on failure: DecodeOptions gets a bare pointer without a length and could
  // read past the end of a short file.
  ASSERT_EQ(opt.size(), kOptionsRecordSize);
  const OptionsRecord options = DecodeOptions(reinterpret_cast<const uint8_t*>(opt.data()));
  EXPECT_EQ(options.projectName, "IMKEREI");
  EXPECT_EQ(options.globalPath, "");
  EXPECT_EQ(options.commandInterpreter, "/bin/sh");
  EXPECT_EQ(options.interpreterParams, "-c");
  EXPECT_EQ(options.colorScheme, 1);
  EXPECT_EQ(options.depth, 20);
  EXPECT_EQ(options.separator, "\xC4");

  // CP437 with CR LF, as every text of the system.
  const std::string text = Read(kPackage / "LIESMICH.TXT");
  EXPECT_NE(text.find("Installation"), std::string::npos);
  EXPECT_NE(text.find("f\x81r"), std::string::npos);  // "für" in CP437
  EXPECT_EQ(text.find('\xC3'), std::string::npos);    // no UTF-8 umlaut left
  // Checks the pairs from both sides, since a CR without its LF would not be noticed by looking at
  // the LFs alone.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
  }
}

TEST_F(PackageTest, EveryFileRuns) {
  struct Case {
    const char* command;
    int status;  // -1: any exit status (not a signal)
    const char* shows;
  };
  const Case cases[] = {
      {"zweig", 1, "Terminal"},
      {"install", 1, "Terminal"},
      {"zwshow", -1, "Aufruf: ZWSHOW"},
      {"zwword", -1, "Aufruf: ZWWORD"},
      {"zwcopy", -1, "Aufruf: ZWCOPY"},
      {"toola", -1, ""},
      {"toolc", -1, ""},
      {"toold", -1, ""},
      {"doku -h", 0, "Aufruf: doku"},
      {"toolb -h", 0, "Aufruf: toolb"},
  };
  for (const Case& c : cases) {
    const std::string command = c.command;
    // Only the program's name may be quoted, or the shell would look for a file called "doku -h".
    // The arguments keep their leading blank, here " -h", and so can be appended directly. Without
    // a blank, substr up to npos takes the whole command as the name.
    const std::size_t blank = command.find(' ');
    const std::string name = command.substr(0, blank);
    const std::string args = blank == std::string::npos ? "" : command.substr(blank);
    const Ran run = RunIn(scratch.Path(), Program(name) + args);
    if (c.status >= 0) {
      EXPECT_EQ(run.status, c.status) << c.command << ": " << run.output;
    } else {
      EXPECT_LT(run.status, 128) << c.command << ": " << run.output;
    }
    EXPECT_FALSE(run.output.empty()) << c.command;
    EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.command << ": " << run.output;
  }
  // pro is a shell script; its run is part of the installation test.
  EXPECT_EQ(RunIn(scratch.Path(), "sh -n " + Program("pro")).status, 0);
}

TEST_F(PackageTest, DokuUnpacksTheManualAsAProjectAndNeverOverwrites) {
  const fs::path folder = scratch.Path() / "DOKU";
  Ran run = RunIn(scratch.Path(), Program("doku") + " DOKU");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Geschrieben: " + fs::canonical(folder).string() + "/DOKU.TRE"),
            std::string::npos)
      << run.output;

  // One topic per heading of the source, in its order and at its level;
  // every topic's text is there, in lines the viewer shows whole.
  TreeStoreHandle tree = TreeCreate();
  ASSERT_NE(tree, nullptr);
  bool failed = !LoadTopics(tree.get(), (folder / "DOKU").string(), tree->root);
  ASSERT_FALSE(failed);
  std::vector<Heading> headings;
  std::vector<std::string> files;
  CollectHeadings(tree->root->firstChild, 1, headings, files);
  EXPECT_EQ(headings, ManualHeadings());
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    if (file.empty()) continue;
    ASSERT_TRUE(fs::exists(folder / file)) << file;
    const std::string text = Read(folder / file);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      EXPECT_LE(end - start, 76u) << file << ": " << text.substr(start, end - start);
      start = end + 2;
    }
  }

  // Again into the same folder: every file is in the way, none is touched.
  const auto before = Snapshot(folder);
  run = RunIn(scratch.Path(), Program("doku") + " DOKU");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("Schon vorhanden"), std::string::npos) << run.output;
  EXPECT_TRUE(Snapshot(folder) == before) << "a second doku changed something";

  // Into a folder that holds one of its files: nothing is written.
  fs::create_directory(scratch.Path() / "other");
  std::ofstream(scratch.Path() / "other" / "doku.tre") << "mine";
  run = RunIn(scratch.Path() / "other", Program("doku"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Snapshot(scratch.Path() / "other"),
            (std::map<std::string, std::string>{{"doku.tre", "mine"}}));
}

TEST_F(PackageTest, ToolbUnpacksExampleManualPagesAndNamesAndNeverOverwrites) {
  const fs::path prog = scratch.Path() / "prog", proj = scratch.Path() / "proj",
                 batch = scratch.Path() / "bin";
  fs::create_directories(prog);
  fs::create_directories(batch);
  const std::string env = "ZWEIG_PROJEKTE=" + ShellQuote(proj.string()) +
                          " ZWEIG_BATCH=" + ShellQuote(batch.string()) + " ";
  Ran run = RunIn(prog, env + Program("toolb"));
  ASSERT_EQ(run.status, 0) << run.output;

  std::map<std::string, std::string> example;
  for (const auto& entry : fs::directory_iterator(kSource / "examples")) {
    const std::string name = entry.path().filename().string();
    if (name.front() != '.') example[name] = Read(entry.path());
  }
  // The installed external menu shows the manual too.
  example["user.mnu"] += DosText(Read(kSource / "tools" / "package" / "handbuch.mnu"));
  EXPECT_TRUE(Snapshot(proj) == example) << "the example project differs from examples/";
  std::map<std::string, std::string> programs = {{"zwexport", "-> toola"}, {"zwimport", "-> toolc"},
                                                 {"zwcheck", "-> toold"},  {"zwdocx", "-> toola"},
                                                 {"zwodt", "-> toola"},    {"zwepub", "-> toola"},
                                                 {"zwpdf", "-> toola"}};
  // The manual pages have the section's extension "zw", so that man prefers
  // the system's page of a name both have.
  for (const auto& entry : fs::directory_iterator(kSource / "docs" / "man")) {
    programs["man/man1/" + entry.path().filename().string() + "zw"] = Read(entry.path());
  }
  programs["handbuch"] = Read(kSource / "tools" / "package" / "handbuch");
  EXPECT_EQ(fs::status(prog / "handbuch").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  programs["zweig.ini"] = DosText(Read(kSource / "tools" / "package" / "zweig.ini"));
  // The restore program of the history, a program of its own (stripped).
  auto unpacked = Snapshot(prog);
  ASSERT_EQ(unpacked.count("zwversion"), 1u);
  EXPECT_EQ(fs::status(prog / "zwversion").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  unpacked.erase("zwversion");
  EXPECT_TRUE(unpacked == programs) << "manual pages, names or settings differ";
  EXPECT_EQ(Snapshot(batch),
            (std::map<std::string, std::string>{
                {"pro.pfade", "PROGRAMME=" + fs::canonical(prog).string() +
                                  "\nPROJEKTE=" + fs::canonical(proj).string() + "\n"}}));

  // Again: everything is in the way, nothing changes.
  const auto before = Snapshot(scratch.Path());
  run = RunIn(prog, env + Program("toolb"));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Snapshot(scratch.Path()) == before) << "a second toolb changed something";

  // A projects folder that holds a project of that name (in another case)
  // keeps it; the program folder's part is unpacked all the same.
  const fs::path prog2 = scratch.Path() / "prog2", proj2 = scratch.Path() / "proj2";
  fs::create_directories(prog2);
  fs::create_directories(proj2);
  std::ofstream(proj2 / "imkerei.tre") << "mine";
  run = RunIn(prog2, Program("toolb") + " ../proj2");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Snapshot(proj2), (std::map<std::string, std::string>{{"imkerei.tre", "mine"}}));
  EXPECT_TRUE(fs::exists(prog2 / "man" / "man1" / "zweig.1zw"));
  EXPECT_TRUE(fs::exists(prog2 / "pro.pfade"));
}

// A byte of the payload changed after the package was built: the data of
// a file (the last one's last byte) or an entry's header (the first one's
// path length). Nothing is unpacked, and the program says so and ends with 1.
TEST_F(PackageTest, DamagedDokuUnpacksNothing) {
  const std::string original = Read(kPackage / "doku");
  ASSERT_GT(original.size(), 24u);
  const std::size_t trailer = original.size() - 24;
  std::size_t first = 0;
  for (int i = 7; i >= 0; --i) {
    first = (first << 8) | static_cast<unsigned char>(original[trailer + i]);
  }
  struct Case {
    std::size_t at;
    const char* says;
  };
  const Case cases[] = {{trailer - 1,
                         "Besch\x84"
                         "digt: "},
                        {first + 4,
                         "Fehler: Dieses Programm ist besch\x84"
                         "digt"}};
  for (const Case& c : cases) {
    std::string damaged = original;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
    const fs::path program = scratch.Path() / "doku";
    fs::remove(program);
    std::ofstream(program, std::ios::binary) << damaged;
    fs::permissions(program, fs::perms::owner_all);
    const Ran run = RunIn(scratch.Path(), ShellQuote(program.string()) + " DOKU");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_TRUE(!fs::exists(scratch.Path() / "DOKU") || fs::is_empty(scratch.Path() / "DOKU"))
        << c.says;
  }
}

// The build tool gives an unpacking program no link that the unpacking
// would refuse.
TEST_F(PackageTest, BundleRefusesALinkLeadingOutOfItsFolder) {
  const fs::path folder = scratch.Path() / "files", program = scratch.Path() / "prog";
  fs::create_directories(folder);
  std::ofstream(folder / "file") << "1";
  fs::create_symlink("../outside", folder / "link");
  std::ofstream(program) << "program";
  const Ran run =
      RunIn(scratch.Path(), ShellQuote(ZW_BIN_DIR "/zwpackage") + " bundle " +
                                ShellQuote(program.string()) + " " + ShellQuote(folder.string()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("leads out of its folder"), std::string::npos) << run.output;
  EXPECT_EQ(Read(program), "program");
}

}  // namespace
