// From the start of zweig with a project of 100,000 topics on four levels
// to its tree view drawn in full, on a pseudo-terminal; beside the time
// `cat` takes to read the project's two files (best of several runs each).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pty_program.h"
#include "common/project/topic_record.h"
#include "common/ui/strings.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kTopics = 100000;
constexpr int kRuns = 7;

double CatMs(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"cat"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main() {
  const char* binDir = std::getenv("ZW_BIN_DIR");
  const std::string zweig =
      fs::absolute(fs::path(binDir != nullptr ? binDir : ZW_BIN_DIR) / "zweig").string();
  char templ[] = "/tmp/zw_bench_startup_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const fs::path dir = templ;
  fs::create_directory(dir / "home");

  // Every 1000th topic a chapter, every 100th a section, every 10th a
  // subsection, the rest on level 4; every third links a text.
  std::string tre, tin;
  tre.reserve(kTopics * kTopicRecordSize);
  for (int i = 0; i < kTopics; ++i) {
    const int pos = i % 1000;
    const int level = pos == 0 ? 1 : pos % 100 == 1 ? 2 : pos % 10 == 2 ? 3 : 4;
    TopicRecord record = NewTopicRecord("Abschnitt " + std::to_string(i));
    if (i % 3 == 0) SetTopicFileName(record, Joined({"T", std::to_string(i % 1000), ".TXT"}));
    tre.append(reinterpret_cast<const char*>(&record), sizeof record);
    tin += static_cast<char>(level);
    tin += '\0';
  }
  // The linked texts are there, as in a project in use.
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(dir / Joined({"T", std::to_string(i), ".TXT"}), std::ios::binary) << "Text\r\n";
  }
  std::ofstream(dir / "GROSS.TRE", std::ios::binary) << tre;
  std::ofstream(dir / "GROSS.TIN", std::ios::binary) << tin;

  double start = 1e9, reading = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    fs::remove(dir / "zweig.opt");
    {
      PtyProgram p({zweig, "GROSS"}, dir.string(), "xterm-256color", (dir / "home").string());
      if (!p.WaitFor(" Projekt-Baum ", 10000ms)) {
        std::printf("zweig did not show its tree view\n");
        return 1;
      }
      // The tree view is drawn in full when zweig waits for a key: its
      // last byte then ends the time.
      p.Settle(100ms, 100ms);
      start = std::min(start, p.LastReadMs());
    }
    reading =
        std::min(reading, CatMs({(dir / "GROSS.TRE").string(), (dir / "GROSS.TIN").string()}));
  }
  fs::remove_all(dir);
  std::printf(
      "start to the tree view, %d topics: %.1f ms; cat of its two files %.1f ms; ratio %.2f "
      "(aim: <= 50 ms and ratio <= 2)\n",
      kTopics, start, reading, start / reading);
  return 0;
}
