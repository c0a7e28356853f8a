// Rebuilding the tree view's display list (RefreshTreeLines) for a project
// of 100,000 topics on three levels, all shown. Target: below 50 ms a rebuild.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/host/heap.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/string_list.h"
#include "zweig/config/options.h"
#include "zweig/tree_view.h"

namespace {

// Together 1000 * (1 + 9 * (1 + 10)) = 100,000 topics: 1,000 chapters, 9,000 sections and 90,000
// subsections.
constexpr int kChapters = 1000;
constexpr int kSections = 9;
constexpr int kSubsections = 10;
constexpr double kTargetMs = 50.0;

// Adds a topic after `last` (or as first child of parent when last is nil)
// and returns it; nil when it did not fit.
TreeNode* Add(TreeNode* parent, TreeNode* last, const std::string& heading) {
  const TopicRecord record = NewTopicRecord(heading);
  // TreeAdd reports only success, so the new node is read from the link it was hung on: the
  // parent's firstChild or the sibling's next.
  if (last == nullptr) {
    return TreeAdd(ProjectTree, parent, true, &record, sizeof record) ? parent->firstChild
                                                                      : nullptr;
  }
  return TreeAdd(ProjectTree, last, false, &record, sizeof record) ? last->next : nullptr;
}

// Returns the number of topics added, or -1 as soon as one does not fit. section and sub start as
// null under each new parent, which makes Add hang the first one below that parent instead of
// beside a topic of the previous one.
int BuildProject() {
  int count = 0;
  TreeNode* chapter = nullptr;
  for (int c = 1; c <= kChapters; ++c) {
    chapter = Add(ProjectTree->root, chapter, "Kapitel " + std::to_string(c) + " mit einer Zeile");
    if (chapter == nullptr) return -1;
    ++count;
    TreeNode* section = nullptr;
    for (int s = 1; s <= kSections; ++s) {
      section = Add(chapter, section,
                    "Abschnitt " + std::to_string(c) + "." + std::to_string(s) + " zum Thema");
      if (section == nullptr) return -1;
      ++count;
      TreeNode* sub = nullptr;
      for (int u = 1; u <= kSubsections; ++u) {
        // \x84 is the a umlaut of code page 437. The escape ends there because the n after it is
        // not a hexadecimal digit.
        sub = Add(section, sub,
                  "Unterabschnitt " + std::to_string(u) + " mit etwas l\x84ngerem Text");
        if (sub == nullptr) return -1;
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

int main() {
  // Set before the first topic is made, so the whole tree is built under this limit.
  SetHeapCapacity(256u * 1024u * 1024u);
  SetDefaultOptions();
  // More than the three levels of the tree, so no topic is left out of the list. It has to follow
  // SetDefaultOptions.
  Options.depth = 20;
  NewProjectTree(Options.projectName, "BENCH");
  const int topics = BuildProject();
  if (topics < 0) {
    std::printf("tree could not be built\n");
    return 1;
  }
  if (!OpenTreeLines()) {
    std::printf("no memory for the display lines\n");
    return 1;
  }
  // Needs at least two chapters, otherwise next is null.
  TreeNode* selected = ProjectTree->root->firstChild->next;  // the second chapter

  RefreshTreeLines(selected);  // warm-up
  const int runs = 20;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    RefreshTreeLines(selected);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  // Read before CloseTreeLines gives up the list; the check further down needs only the number.
  const std::size_t lines = ListCount(TreeLines());
  std::sort(times.begin(), times.end());
  // With 20 sorted times this is the eleventh, the upper of the two middle ones.
  const double median = times[times.size() / 2];
  std::printf(
      "RefreshTreeLines: %d topics, %zu lines, median %.2f ms, best %.2f ms, worst %.2f ms "
      "(target < %.0f ms)\n",
      topics, lines, median, times.front(), times.back(), kTargetMs);

  CloseTreeLines();
  DropProjectTree();
  // The list holds one line besides those of the topics, 100,001 here. A wrong count fails
  // whatever the time, since a fast but incomplete rebuild proves nothing.
  if (lines != static_cast<std::size_t>(topics) + 1) {
    std::printf("wrong number of lines\n");
    return 1;
  }
  // The median decides, so a single slow run does not fail the benchmark.
  return median < kTargetMs ? 0 : 1;
}
