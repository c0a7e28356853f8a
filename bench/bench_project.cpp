// Loading and saving a project of 100,000 topics on four levels, beside `cat`
// of the same two files and beside writing them durably with `dd conv=fsync`
// (what the save must do at least: its files are synced before they
// replace the old ones).
//
//   bench_project                        run the benchmark
//   bench_project --make-copy-project D  write project COPYBEN with 1,000
//                                        linked files of 20 KB into folder D
//                                        (used by bench/zwcopy.sh)
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Replaces the file's content. A file that cannot be opened ends the whole program, so callers
// need no check.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Appends one record to tre and its level to tin. Both must grow together, because the n-th level
// is matched to the n-th record by position alone.
void AddTopic(std::string& tre, std::string& tin, int level, const std::string& heading,
              const std::string& fileName) {
  TopicRecord record = NewTopicRecord(heading);
  SetTopicFileName(record, fileName);
  tre.append(reinterpret_cast<const char*>(&record), sizeof record);
  // Low byte first whatever the machine's byte order: level 3 becomes the bytes 3 and 0.
  tin += static_cast<char>(level & 0xFF);
  tin += static_cast<char>(level >> 8);
}

// Runs a command (argument vector, no shell) with stdout to outPath and
// returns its time in milliseconds.
double TimeCommand(const std::vector<std::string>& args, const char* outPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child as its standard output. An existing file is emptied first, so repeated
  // runs do not add up.
  posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = Clock::now();
  pid_t pid = 0;
  // Unlike posix_spawn, this form searches PATH, so a plain name such as cat is enough.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double ms = Ms(Clock::now() - start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

// Writes the 1,000 text files and the two project files into the folder, which must exist already.
int MakeCopyProject(const std::string& folder) {
  const std::string dir = folder + '/';
  std::string tre, tin, text(20 * 1024, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Lines of 64 bytes: 62 letters, then CR and LF. 20 KB are exactly 320 of them, so the text
    // ends with a complete line.
    text[i] = (i % 64 == 62) ? '\r' : (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26);
  }
  for (int i = 0; i < 1000; ++i) {
    std::string name = std::to_string(i);
    // Topic 0 and every tenth after it is a chapter, the nine that follow are its sections: 100
    // chapters and 900 sections. The first topic has to be on level 1, as nothing before it could
    // be its parent.
    AddTopic(tre, tin, i % 10 == 0 ? 1 : 2, "Kapitel " + name, "T" + name + ".TXT");
    WriteFile(dir + "T" + name + ".TXT", text);
  }
  WriteFile(dir + "COPYBEN.tre", tre);
  WriteFile(dir + "COPYBEN.tin", tin);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make-copy-project") == 0) {
    return MakeCopyProject(argv[2]);
  }
  constexpr int kTopics = 100000;
  constexpr int kRuns = 5;
  char templ[] = "/tmp/zw_bench_project_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::string dir = std::string(templ) + "/";

  // Four levels: every 1000th topic a chapter, every 100th a section (level
  // 2), every 10th a subsection (level 3), the rest level 4.
  std::string tre, tin;
  tre.reserve(kTopics * kTopicRecordSize);
  for (int i = 0; i < kTopics; ++i) {
    int pos = i % 1000;
    int level = pos == 0 ? 1 : pos % 100 == 1 ? 2 : pos % 10 == 2 ? 3 : 4;
    AddTopic(tre, tin, level, "Abschnitt " + std::to_string(i), i % 3 ? "" : "T.TXT");
  }
  WriteFile(dir + "BENCH.TRE", tre);
  WriteFile(dir + "BENCH.TIN", tin);

  std::string projectName;
  NewProjectTree(projectName, "BENCH");
  double load = 1e9, save = 1e9, catRead = 1e9, durable = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    TreeClear(ProjectTree);
    bool failed = true;
    auto start = Clock::now();
    failed = !LoadProject(dir, projectName);
    load = std::min(load, Ms(Clock::now() - start));
    if (failed) {
      std::printf("load failed\n");
      return 1;
    }
    start = Clock::now();
    failed = !SaveProject(dir, projectName);
    save = std::min(save, Ms(Clock::now() - start));
    if (failed) {
      std::printf("save failed\n");
      return 1;
    }
    catRead =
        std::min(catRead, TimeCommand({"cat", dir + "BENCH.TRE", dir + "BENCH.TIN"}, "/dev/null"));
    // What a durable save does at least: both files written and synced to
    // the disk, each under a name of its own.
    durable =
        std::min(durable, TimeCommand({"dd", "if=" + dir + "BENCH.TRE", "of=" + dir + "DD.TRE",
                                       "bs=1M", "conv=fsync", "status=none"},
                                      "/dev/null") +
                              TimeCommand({"dd", "if=" + dir + "BENCH.TIN", "of=" + dir + "DD.TIN",
                                           "bs=1M", "conv=fsync", "status=none"},
                                          "/dev/null"));
  }
  DropProjectTree();
  std::printf("load %d topics: %.1f ms, cat: %.1f ms, ratio %.1f (aim <= 3)\n", kTopics, load,
              catRead, load / catRead);
  std::printf(
      "save %d topics: %.1f ms, dd conv=fsync of its two files: %.1f ms, ratio %.2f (aim <= 1.2)\n",
      kTopics, save, durable, save / durable);
  std::filesystem::remove_all(dir);
  return 0;
}
