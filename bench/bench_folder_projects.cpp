// Looking through the other projects of a folder for a linked name, as the
// parameter form does when a topic is linked to a new name: 50 projects of
// 1,000 topics each, the name linked by none of them (every project is read
// to its end), beside plain reads of the same files. A person waits for
// it, so the time itself counts as well.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/project/folder_projects.h"
#include "common/project/topic_record.h"
#include "common/ui/strings.h"

namespace {

constexpr int kProjects = 50;
constexpr int kTopics = 1000;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// Reads the files whole with plain reads: what reading them costs at
// least.
double TimeReading(const std::vector<std::string>& paths) {
  std::vector<char> buffer(64 * 1024);
  const auto start = Clock::now();
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::exit(1);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
  return Ms(Clock::now() - start);
}

}  // namespace

int main() {
  char templ[] = "/tmp/zw_bench_folder_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::string dir = std::string(templ) + "/";

  std::vector<std::string> files;
  for (int p = 0; p < kProjects; ++p) {
    const std::string name = "PROJ" + std::to_string(p);
    std::string tre, tin;
    for (int t = 0; t < kTopics; ++t) {
      TopicRecord record = NewTopicRecord("Kapitel " + std::to_string(t));
      SetTopicFileName(record, Joined({"P", std::to_string(p), "K", std::to_string(t), ".TXT"}));
      tre.append(reinterpret_cast<const char*>(&record), sizeof record);
      tin += static_cast<char>(t == 0 ? 1 : 2);
      tin += '\0';
    }
    WriteFile(dir + name + ".TRE", tre);
    WriteFile(dir + name + ".TIN", tin);
    files.push_back(dir + name + ".TRE");
    files.push_back(dir + name + ".TIN");
  }

  double scan = 1e9, reading = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    const ProjectsByText found = OtherProjectsLinking(dir, dir + "EIGENES.TRE", {"NEU.TXT"});
    scan = std::min(scan, Ms(Clock::now() - start));
    if (!found.empty()) {
      std::printf("a name no project links was found\n");
      return 1;
    }
    reading = std::min(reading, TimeReading(files));
  }
  std::printf(
      "other projects of a folder, %d of %d topics: %.1f ms, reading the files: %.1f ms, "
      "ratio %.1f (aim <= 3, and below 50 ms)\n",
      kProjects, kTopics, scan, reading, scan / reading);
  std::filesystem::remove_all(dir);
  return 0;
}
