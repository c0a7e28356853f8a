// Making many new files in one folder, each complete before it has its name,
// three ways (what the disk costs, without any parsing):
// - written without a name and named by a link at the end (NewFileSet, as
//   zwimport names its files),
// - created under their names, each written and closed (O_EXCL),
// - written into a scratch folder and moved in by renames that never
//   replace (ScratchDir).
//
//   bench_new_files              10,000 files of 2 KB
//   bench_new_files --like D     the files of folder D, same names and bytes
//                                (used by bench/zwimport.sh)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/new_file.h"
#include "common/host/new_file_set.h"
#include "common/host/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct File {
  std::string name;
  std::string bytes;
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

bool NamedAtTheEnd(const std::string& dir, const std::vector<File>& files) {
  NewFileSet set;
  if (!set.Open(dir)) return false;
  std::vector<UnnamedFile> written(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!set.MakeUnnamed(written[i])) return false;
    written[i].Write(files[i].bytes);
    if (!written[i].Finish()) return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (set.Name(written[i], files[i].name) != NewFileSet::Named::Ok) return false;
  }
  set.KeepNames();
  return true;
}

bool UnderTheirNames(const std::string& dir, const std::vector<File>& files) {
  NewFileSet set;
  if (!set.Open(dir)) return false;
  for (const File& file : files) {
    if (set.BeginNamed(file.name) != NewFileSet::Named::Ok) return false;
    set.Write(file.bytes);
    if (!set.EndNamed()) return false;
  }
  set.KeepNames();
  return true;
}

bool ThroughAScratchFolder(const std::string& dir, const std::vector<File>& files) {
  ScratchDir scratch;
  if (!scratch.Create(dir)) return false;
  for (const File& file : files) {
    NewFile out;
    if (out.CreateExact(scratch.Prefix() + file.name) != NewFile::Created::Ok) return false;
    out.Write(file.bytes);
    if (!out.Close()) return false;
  }
  for (const File& file : files) {
    if (!scratch.MoveOut(file.name, dir + file.name)) return false;
  }
  return true;
}

// The best of three runs of each way, each into a new folder under base.
int Measure(const std::string& base, const std::vector<File>& files) {
  struct Way {
    const char* what;
    bool (*make)(const std::string&, const std::vector<File>&);
    double best;
  } ways[] = {
      {"named at the end (without a name, then linked)", &NamedAtTheEnd, 1e9},
      {"created under their names", &UnderTheirNames, 1e9},
      {"scratch folder and renames", &ThroughAScratchFolder, 1e9},
  };
  const std::size_t wanted = std::max<std::size_t>(files.size(), 1);
  if (FilesThatMayBeHeld(wanted) < wanted) {
    std::printf("bench_new_files: cannot hold %zu files open\n", files.size());
    return 1;
  }
  for (int round = 0; round < 3; ++round) {
    for (Way& way : ways) {
      const std::string dir = base + "/run/";
      fs::remove_all(dir);
      fs::create_directory(dir);
      sync();  // each way starts with the disk as quiet as the others
      const Clock::time_point start = Clock::now();
      if (!way.make(dir, files)) {
        std::printf("bench_new_files: %s failed\n", way.what);
        return 1;
      }
      way.best = std::min(way.best, Seconds(start));
    }
  }
  fs::remove_all(base + "/run");
  std::size_t bytes = 0;
  for (const File& file : files) bytes += file.bytes.size();
  std::printf("new files, %zu of %zu bytes in all:", files.size(), bytes);
  for (const Way& way : ways) std::printf(" %s %.3f s;", way.what, way.best);
  std::printf(" per file %.1f / %.1f / %.1f us\n", ways[0].best * 1e6 / wanted,
              ways[1].best * 1e6 / wanted, ways[2].best * 1e6 / wanted);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<File> files;
  char templ[] = "/tmp/zw_bench_new_files_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::string base = templ;
  if (argc == 3 && std::strcmp(argv[1], "--like") == 0) {
    for (const auto& entry : fs::directory_iterator(argv[2])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files.push_back({entry.path().filename().string(), {std::istreambuf_iterator<char>(in), {}}});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
  } else {
    for (int i = 0; i < 10000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "TEXT%04d.TXT", i);
      files.push_back({name, std::string(2048, static_cast<char>('a' + i % 26))});
    }
  }
  const int status = Measure(base, files);
  fs::remove_all(base);
  return status;
}
