// Directory-tree scan of the path-tree dialog over a folder tree of about
// 20,000 directories (with a few files in each leaf), beside
// `find DIR -type d`. Prints both times and their ratio.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/host/heap.h"
#include "common/ui/dialogs.h"
#include "common/ui/string_list.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// 20 x 20 x 49 leaves plus their parents: 20,020 directories.
void MakeTree(const std::string& root) {
  // The counts give 20 tops, 400 mids and 19,600 leaves, together 20,020 directories below the
  // root; the check at the end of main relies on them.
  for (int a = 0; a < 20; ++a) {
    std::string top = root + "/teil" + std::to_string(a);
    mkdir(top.c_str(), 0755);
    for (int b = 0; b < 20; ++b) {
      std::string mid = top + "/kapitel" + std::to_string(b);
      mkdir(mid.c_str(), 0755);
      for (int c = 0; c < 49; ++c) {
        std::string leaf = mid + "/abschnitt" + std::to_string(c);
        mkdir(leaf.c_str(), 0755);
        // Seven of the 49 leaves in a chapter get a file (c = 0, 7, ... 42), 2,800 files in the
        // whole tree, so the scan also meets entries that are not directories.
        if (c % 7 == 0) std::ofstream(leaf + "/text.txt") << "x";
      }
    }
  }
}

std::size_t ScanOnce(const std::string& root) {
  // The inner block ends the list's life while the reserve is still 0; the default goes back in
  // place only afterwards, and just the count leaves the function.
  HeapReserve = 0;
  std::size_t n = 0;
  {
    StringListHandle list = ListInit();
    BuildDirectoryList(list.get(), root);
    n = ListCount(list.get());
  }
  HeapReserve = kDefaultHeapReserve;
  return n;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/zw_bench_dirscan_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  fs::path root = pattern;
  MakeTree(root.string());

  const std::string find = "find '" + root.string() + "' -type d >/dev/null";
  double best = 1e9, bestFind = 1e9;
  std::size_t entries = 0;
  // Scan and find take turns, so both work under similar cache conditions, and taking the minimum
  // drops the slower first round.
  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    entries = ScanOnce(root.string());
    best = std::min(best, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (std::system(find.c_str()) != 0) return 1;
    bestFind = std::min(bestFind, Seconds(t0));
  }
  fs::remove_all(root);

  std::printf(
      "directory tree: %zu entries in %.3f s; find -type d %.3f s; ratio %.2f (aim <= 1.5)\n",
      entries, best, bestFind, best / bestFind);
  // One more than the 20,020 directories MakeTree creates. The exit status reports a wrong count;
  // a missed time aim is only printed.
  return entries == 20021 ? 0 : 1;
}
