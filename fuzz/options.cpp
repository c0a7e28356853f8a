// zweig.opt as the options reader meets it. Input: the file. Every value
// must come out within what the settings forms allow, the desktop is drawn
// with it, the options are written and read back unchanged, and the print
// file of a small project made with them stays small.
#include <string>

#include "fuzz/fuzz_support.h"
#include "zweig/output/print_file.h"

namespace {

void CheckRanges(const OptionsRecord& o) {
  fuzz::Check(o.projectName.empty() || IsProjectName(o.projectName), "projectName");
  fuzz::Check(IsSeparator(o.separator), "separator");
  fuzz::Check(kDepthRange.Holds(o.depth), "depth");
  fuzz::Check(kLinesPerPageRange.Holds(o.linesPerPage), "linesPerPage");
  fuzz::Check(kLeftMarginRange.Holds(o.leftMargin), "leftMargin");
  fuzz::Check(kTopMarginRange.Holds(o.topMargin), "topMargin");
  fuzz::Check(kTextWidthRange.Holds(o.textWidth), "textWidth");
  fuzz::Check(IndentFits(o.paragraphIndent, o.textWidth), "paragraphIndent");
  fuzz::Check(IsAlignment(o.alignment), "alignment");
  fuzz::Check(o.underlineHeadings <= 1 && o.ignoreCase <= 1 && o.wholeWords <= 1, "flags");
  fuzz::Check(IsPrinterCodeText(o.printerInit) && IsPrinterCodeText(o.printerReset),
              "printer codes");
}

// Two chapters, the second with a sub-chapter, and a linked text of a few
// lines, one of them long.
void MakeSmallProject() {
  NewProjectTree(Options.projectName, "P");
  TopicRecord first = NewTopicRecord(
      "Erstes Kapitel mit einer recht langen \x9A"
      "berschrift, die geteilt werden muss");
  SetTopicFileName(first, "T.TXT");
  first.newPage = 1;
  const TopicRecord second = NewTopicRecord("Zweites Kapitel");
  const TopicRecord sub = NewTopicRecord("Unterkapitel");
  TreeNode* root = ProjectTree->root;
  fuzz::Check(TreeAdd(ProjectTree, root, true, &first, sizeof first) &&
                  TreeAdd(ProjectTree, root->firstChild, false, &second, sizeof second) &&
                  TreeAdd(ProjectTree, root->firstChild->next, true, &sub, sizeof sub),
              "no memory for a small tree");
  fuzz::WriteFile("T.TXT", "Eine Zeile.\r\n\r\n" + std::string(300, 'x') + "\r\nEnde\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  fuzz::WriteFile(kOptionsFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  LoadOptions();
  CheckRanges(Options);

  DrawDesktop();
  ShowStatus(nullptr, "Projekt wird geladen...");
  CloseDesktop();

  const auto before = EncodeOptions(Options);
  SaveOptions();
  SetDefaultOptions();
  LoadOptions();
  fuzz::Check(EncodeOptions(Options) == before, "the options read back differ");

  MakeSmallProject();
  Options.projectName = "P";
  static_cast<void>(CreatePrintFile());
  fuzz::CheckPrintPages(fuzz::ReadFile("P.PRT"), PrinterCodeBytes(Options.printerInit).size(),
                        PrinterCodeBytes(Options.printerReset).size());
  DropProjectTree();
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
