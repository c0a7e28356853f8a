// A project of 10,000 topics whose linked names are upper case while the
// files on disk are lower case, beside the same project with names in the
// exact case: zwcopy, zwword and the print file on both, with the ratio.
// The case-insensitive lookup reads a folder's names once, not once per
// file, so the ratios stay near 1.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/host/terminal.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"
#include "zweig/output/print_file.h"

// RunProgram hands this on, so the programs it starts get the same environment as the benchmark.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Project name with one topic per file: KAP<i>.TXT in upper or lower case.
void MakeProject(const std::string& dir, const std::string& name, bool upper) {
  std::string tre, tin;
  for (int i = 0; i < kFiles; ++i) {
    std::string file = "kap" + std::to_string(i) + ".txt";
    if (upper) {
      // The cast to unsigned char keeps the argument within the range toupper accepts. Number 7
      // turns from kap7.txt into KAP7.TXT.
      for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    TopicRecord record = NewTopicRecord("Kapitel " + std::to_string(i));
    SetTopicFileName(record, file);
    tre.append(reinterpret_cast<const char*>(&record), sizeof record);
    // The topic's level as two bytes, low byte first. It is 1 throughout, so the project is one
    // flat list of chapters, and the n-th pair belongs to the n-th record in tre.
    tin += '\x01';
    tin += '\0';
  }
  // The unnamed stream is closed at the end of the statement, so the file is complete before a
  // program reads it.
  std::ofstream(dir + name + ".TRE", std::ios::binary) << tre;
  std::ofstream(dir + name + ".TIN", std::ios::binary) << tin;
}

// Starts the program with dir as its working folder and input and output on /dev/null, waits for
// its end and returns the wall time in seconds. argv[0] must be a path, as posix_spawn does not
// search PATH.
double RunProgram(const std::string& dir, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers lead into argv's own strings, so argv must not change or go away before the
  // spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const fs::path previous = fs::current_path();
  // The child inherits the working folder, which is how it finds the project and a relative target
  // such as ziel. The old folder is put back once the clock has been read.
  fs::current_path(dir);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = Seconds(Clock::now() - t0);
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  return s;
}

double PrintFile(const std::string& dir, const std::string& name) {
  Options.globalPath = dir;
  Options.projectName = name;
  NewProjectTree(Options.projectName, name);
  bool failed = !LoadProject(Options.globalPath, Options.projectName);
  if (failed) std::exit(1);
  const auto t0 = Clock::now();
  failed = !CreatePrintFile();
  const double s = Seconds(Clock::now() - t0);
  DropProjectTree();
  return s;
}

// Takes the fastest run, because other work on the machine can only add time. f must return
// seconds.
template <typename F>
double Best(F f) {
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main() {
  const char* binDir = std::getenv("ZW_BIN_DIR");
  const std::string bin = binDir != nullptr ? binDir : ZW_BIN_DIR;
  char templ[] = "/tmp/zw_bench_case_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::string dir = std::string(templ) + "/";
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(dir + "kap" + std::to_string(i) + ".txt") << "Text " << i << "\r\n";
  }
  MakeProject(dir, "GROSS", true);
  MakeProject(dir, "KLEIN", false);
  fs::create_directory(dir + "ziel");
  // Files and folders as a project finds them: not written this very moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  auto zwcopy = [&](const char* name) {
    return Best([&] {
      fs::remove_all(dir + "ziel");
      fs::create_directory(dir + "ziel");
      return RunProgram(dir, {bin + "/zwcopy", name, "ziel"});
    });
  };
  auto zwword = [&](const char* name) {
    return Best([&] { return RunProgram(dir, {bin + "/zwword", name, "wort"}); });
  };
  StartHeadlessTerminal();
  InitWindows();
  SetDefaultOptions();
  // Each print file changes the folder (NAME.PRT): the next run starts, as
  // a user's would, once that change lies back.
  auto print = [&](const char* name) {
    return Best([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return PrintFile(dir, name);
    });
  };

  const double copyUpper = zwcopy("GROSS"), copyExact = zwcopy("KLEIN");
  const double wordUpper = zwword("GROSS"), wordExact = zwword("KLEIN");
  const double printUpper = print("GROSS"), printExact = print("KLEIN");
  EndTerminal();
  fs::remove_all(dir);

  std::printf(
      "10,000 linked names in upper case, files in lower case\n"
      "  zwcopy %.2f s, exact case %.2f s, ratio %.2f (aim <= 2)\n"
      "  zwword %.2f s, exact case %.2f s, ratio %.2f (aim <= 2)\n"
      "  print file %.3f s, exact case %.3f s, ratio %.2f (aim <= 1.3)\n",
      copyUpper, copyExact, copyUpper / copyExact, wordUpper, wordExact, wordUpper / wordExact,
      printUpper, printExact, printUpper / printExact);
  return 0;
}
