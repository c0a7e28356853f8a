#include "tools/zwshow/zwshow.h"

#include <algorithm>
#include <cstring>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/text_file.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/topic_files.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_view.h"

namespace zwshow {

namespace {

void Message(std::string_view text) {
  MessageBox(text, Colors.message);
}

// Writes the view line in lines->currentData at the cursor, filled with
// blanks to width, straight into the screen cells so that every byte shows
// as its glyph.
void DrawViewLine(const StringList* lines, uint16_t width, uint8_t attr) {
  char buffer[256];
  const std::size_t n = std::min<std::size_t>(width, sizeof buffer);
  std::memset(buffer, ' ', n);
  if (lines != nullptr && lines->currentData != nullptr) {
    std::memcpy(buffer, lines->currentData, std::min<std::size_t>(lines->currentSize, n));
  }
  const int col = (WindMin & 0xFF) + WhereX();
  const int row = (WindMin >> 8) + WhereY();
  WriteAt(col, row, attr, std::string_view(buffer, n));
}

}  // namespace

const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines = {
      "ZWEIGWERK-SHOW  Version 1.4 vom 12.03.1993, ZWEIGWERK-Werkstatt",
      "",
      "Aufruf: ZWSHOW Dokument-Name Farbe",
      "",
      "Dokument-Name",
      "  sollte die max. 8-stellige Bezeichnung",
      "  eines Baumes sein. B\x84ume sind an der",
      "  Endung \"TRE\" zu erkennen. Die Endung",
      "  d\x81rfen Sie nicht mit angeben.",
      "Farbe",
      "  Es stehen 3 Farbpaletten zur Verf\x81gung.",
      "  Geben Sie eine Ziffer zwischen 1 und 3",
      "  ein.",
  };
  return lines;
}

int ColorSchemeArgument(std::string_view argument) {
  if (argument.empty()) return 0;
  const char first = argument.front();
  return first >= '1' && first <= '3' ? first - '0' : 0;
}

void ViewFile(const std::string& fileName) {
  TextReader file;
  if (!file.Open(fileName)) {
    Message(kFileMissingMessage);
    return;
  }
  StringListHandle lines = ListInit();
  bool leftOut = lines == nullptr;
  if (lines != nullptr) {
    ListSetArea(lines.get(), 2, 1, kViewLineWidth, 21);
    std::string line;
    // Every line is offered to the list, cut to the view's width (the rest
    // of a longer line is skipped unread); one the heap does not take is
    // left out and the lines after it are still tried.
    while (file.ReadLineCut(line, kViewLineWidth)) {
      if (!ListAppend(lines.get(), line.data(), static_cast<uint16_t>(line.size()))) {
        leftOut = true;
      }
    }
  }
  file.Close();
  if (lines == nullptr) return;

  WindowHandle window = OpenWindow(1, 2, 80, 23, Colors.treeWindow, " " + fileName + " ");
  if (window != nullptr) {
    ClrScr();
    ShowStatus(window.get(), leftOut ? kFileCutInfo : "");
    // An empty file gives an empty list: the picker returns at once without
    // reading a key, and the view closes again.
    KeyCode key = KeyEsc;
    const StringList* shown = lines.get();
    static_cast<void>(RunListPicker(
        lines.get(), [shown](uint16_t width) { DrawViewLine(shown, width, Colors.treeText); },
        [shown](uint16_t width) { DrawViewLine(shown, width, Colors.treeSelected); }, key));
    CloseWindow(window);
  }
}

void ViewSelectedTopic() {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  if (IsRootLine(selected)) {
    Message(kRootNoViewMessage);
    return;
  }
  const std::string fileName = TopicFileName(*selected.record);
  if (fileName.empty()) {
    Message(kNoLinkedFileMessage);
    return;
  }
  // A linked file is a name in the project directory; a path is never
  // opened, neither here nor by a viewer program.
  if (!IsBareFileName(fileName)) {
    Message(kInvalidFileNameMessage);
    return;
  }
  if (TryExternalEditor(fileName)) return;
  ShowStatus(TreeWindow(), "");
  ViewFile(fileName);
}

void RunViewer() {
  RunTreeView(kTreeMemoryMessage, [](KeyCode key) {
    if (key == KeyEnter || key == 'D' || key == 'd') {
      ViewSelectedTopic();
    } else {
      ChangeTreeDepth(key);
    }
  });
}

int RunZwShow(const std::vector<std::string>& args) {
  // Settings of the run: there is no options file.
  HeapReserve = kDefaultHeapReserve;
  SetDefaultOptions();
  Options.depth = 1;
  Options.projectName.clear();
  Options.globalPath.clear();
  ApplyColorScheme(0);
  LoadEditorTable();

  if (args.empty()) {
    for (const std::string& line : UsageLines()) CrtWriteLn(line);
    return kExitFailed;
  }

  NewProjectTree(Options.projectName, args[0]);
  if (args.size() > 1) {
    Options.colorScheme = static_cast<uint8_t>(ColorSchemeArgument(args[1]));
    ApplyColorScheme(Options.colorScheme);
  }

  SetDesktopTitle(kShowTitle);
  DrawDesktop();
  ShowStatus(nullptr, kLoadingInfo);
  bool failed = !LoadProject(Options.globalPath, Options.projectName);
  if (failed) {
    Message(kLoadFailedMessage);
  } else {
    RunViewer();
  }
  if (ProjectTree != nullptr) DropProjectTree();
  CloseDesktop();
  return failed ? kExitFailed : 0;
}

}  // namespace zwshow
