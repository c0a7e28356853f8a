// The project pair NAME.TRE / NAME.TIN as the reader meets it. Input: the
// chunks NAME.TIN, NAME.TRE and, when present, a heap budget (16 bits, in
// steps of 16 bytes above 12000) for the out-of-memory paths. A project that
// loads is saved, its backups must be the files it was read from, and it
// must load again into the same tree; its tree listing is written.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zweig/topic_files.h"

namespace {

// The topics in pre-order, each with its level and record.
std::vector<std::pair<int, std::string>> Topics(TreeStore tree) {
  std::vector<std::pair<int, std::string>> topics;
  std::vector<std::pair<TreeNode*, int>> later;
  TreeNode* node = tree->root->firstChild;
  int level = 1;
  while (node != nullptr) {
    topics.emplace_back(level, std::string(reinterpret_cast<const char*>(node->data), node->size));
    if (node->firstChild != nullptr) {
      if (node->next != nullptr) later.emplace_back(node->next, level);
      node = node->firstChild;
      ++level;
    } else if (node->next != nullptr) {
      node = node->next;
    } else if (!later.empty()) {
      std::tie(node, level) = later.back();
      later.pop_back();
    } else {
      node = nullptr;
    }
  }
  return topics;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 3);
  const std::string tin(fuzz::ChunkAt(chunks, 0));
  const std::string tre(fuzz::ChunkAt(chunks, 1));
  fuzz::WriteFile("P.TIN", tin);
  fuzz::WriteFile("P.TRE", tre);
  if (chunks.size() > 2 && chunks[2].size() >= 2) {
    const auto* b = reinterpret_cast<const uint8_t*>(chunks[2].data());
    SetHeapCapacity(12000 + 16 * static_cast<std::size_t>(b[0] | (b[1] << 8)));
  }

  NewProjectTree(Options.projectName, "P");
  if (ProjectTree != nullptr) {
    bool failed = !LoadProject("", "P");
    if (failed) fuzz::Check(ProjectTree->root->firstChild == nullptr, "a failed load left topics");
    if (!failed && ProjectTree->root->firstChild != nullptr) {
      const auto loaded = Topics(ProjectTree);
      failed = !SaveProject("", "P");
      fuzz::Check(!failed, "a loaded project cannot be saved");
      // Only a whole pair (whole records, a level for each) becomes the
      // backups; the reader takes less (a negative level ends it).
      const bool wholePair = tre.size() % kTopicRecordSize == 0 && tin.size() % 2 == 0 &&
                             tin.size() >= tre.size() / kTopicRecordSize * 2;
      if (wholePair) {
        fuzz::Check(fuzz::ReadFile("P.TRB") == tre && fuzz::ReadFile("P.TIB") == tin,
                    "the backups are not the files read");
      } else {
        fuzz::Check(!fuzz::Exists("P.TRB") && !fuzz::Exists("P.TIB"),
                    "a pair that is not whole became the backups");
      }
      DropProjectTree();
      NewProjectTree(Options.projectName, "P");
      fuzz::Check(ProjectTree != nullptr, "no memory for the tree again");
      failed = !LoadProject("", "P");
      fuzz::Check(!failed, "a saved project does not load");
      fuzz::Check(Topics(ProjectTree) == loaded, "a saved project loads as another tree");
      Options.depth = static_cast<uint16_t>(1 + tre.size() % 20);
      static_cast<void>(WriteTreeListing());
    }
    DropProjectTree();
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
