// A random project as the print file meets it. Input: the chunks zweig.opt
// (empty: the defaults), NAME.TIN, NAME.TRE and then the linked texts, which
// are written under the records' file names in file order. The print file
// must keep its pages within the lines the settings allow and leave every
// linked text as it was.
#include "zweig/output/print_file.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 16);
  auto chunk = [&chunks](std::size_t i) { return fuzz::ChunkAt(chunks, i); };
  if (!chunk(0).empty()) {
    fuzz::WriteFile(kOptionsFileName, chunk(0));
    LoadOptions();
  }
  fuzz::WriteFile("P.TIN", chunk(1));
  fuzz::WriteFile("P.TRE", chunk(2));
  const std::vector<std::string_view> texts(
      chunks.begin() + std::min<std::size_t>(3, chunks.size()), chunks.end());
  const auto written = fuzz::WriteLinkedTexts(
      chunk(2), texts, {"P.TIN", "P.TRE", "P.PRT", "P.CHP", kOptionsFileName});
  // The linked texts are found in the project directory.
  Options.globalPath.clear();
  Options.projectName.assign(1,
                             'P');  // one character: a plain assignment trips GCC 12's -Wrestrict

  NewProjectTree(Options.projectName, "P");
  if (ProjectTree != nullptr) {
    bool failed = !LoadProject("", "P");
    if (!failed) {
      static_cast<void>(CreatePrintFile());
      fuzz::CheckPrintPages(fuzz::ReadFile("P.PRT"), PrinterCodeBytes(Options.printerInit).size(),
                            PrinterCodeBytes(Options.printerReset).size());
    }
    DropProjectTree();
  }
  fuzz::CheckTextsUnchanged(written);
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
