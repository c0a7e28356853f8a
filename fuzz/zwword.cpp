// A random project as zwword meets it. Input: the chunks NAME.TIN, NAME.TRE,
// the output's name (a bare name; anything else means OUT) and then the
// linked texts, which are written under the records' file names in file
// order. The export must leave every linked text and the project files as
// they were, and refuse (status 1) an output that is one of them; a
// project that does not load ends with status 1 too.
#include "tools/zwword/zwword.h"

#include <string>
#include <vector>

#include "common/project/topic_numbers.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 16);
  auto chunk = [&chunks](std::size_t i) { return fuzz::ChunkAt(chunks, i); };
  fuzz::WriteFile("P.TIN", chunk(0));
  fuzz::WriteFile("P.TRE", chunk(1));
  std::string output(chunk(2));
  if (!IsProjectName(output) || output.size() > 8) output = "OUT";
  const std::vector<std::string_view> texts(
      chunks.begin() + std::min<std::size_t>(3, chunks.size()), chunks.end());
  const auto written = fuzz::WriteLinkedTexts(chunk(1), texts, {"P.TIN", "P.TRE"});

  // The texts of the topics that load: those the export reads.
  std::vector<std::string> linked;
  TreeStoreHandle tree = TreeCreate();
  bool failed = !LoadTopics(tree.get(), "P", tree->root);
  if (!failed) {
    WalkNumberedTopics(tree->root, 0, [&linked](TreeNode* node, const std::string&) {
      linked.push_back(TopicFileName(AsTopic(node->data)));
      return true;
    });
  }
  tree.reset();  // the export below has the heap to itself
  bool outputIsText = false;
  for (const auto& [name, text] : written) {
    if (!fuzz::SameNameIgnoringCase(name, output + ".txt")) continue;
    for (const std::string& l : linked)
      outputIsText = outputIsText || fuzz::SameNameIgnoringCase(l, name);
  }

  const int code = zwword::RunZwWord({"P", output}, false);
  // A project that does not load fails as well; one that loads fails only
  // for an output that is one of its own files.
  fuzz::Check(code == (failed || outputIsText ? 1 : 0), "zwword refused the wrong output");
  for (const auto& [name, text] : written) {
    if (outputIsText || !fuzz::SameNameIgnoringCase(name, output + ".txt")) {
      fuzz::Check(fuzz::ReadFile(name) == text, "a linked text changed");
    }
  }
  fuzz::Check(fuzz::ReadFile("P.TIN") == chunk(0) && fuzz::ReadFile("P.TRE") == chunk(1),
              "the project files changed");
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
