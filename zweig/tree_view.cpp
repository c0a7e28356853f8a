#include "zweig/tree_view.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/host/crt.h"
#include "common/project/project_files.h"
#include "common/project/topic_numbers.h"
#include "common/ui/dialogs.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/menus.h"
#include "zweig/config/options.h"
#include "zweig/spelling_list.h"
#include "zweig/text_kind_switch.h"
#include "zweig/topic_counts.h"
#include "zweig/topic_files.h"
#include "zweig/topic_ops.h"
#include "zweig/tree_help.h"
#include "zweig/tree_status.h"
#include "zweig/version_list.h"

namespace {

// The " Projekt-Baum " window while it is open.
WindowHandle treeWindow;
// Its display lines while the tree view runs.
StringListHandle treeLines;

constexpr char kTreeTitle[] = " Projekt-Baum ";

// Guide strings, 9 characters each; a line shows only their first 4.
constexpr std::string_view kGuideTee =
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";  // has a next sibling
constexpr std::string_view kGuideEll = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";  // last child
constexpr std::string_view kGuideBar = "\xB3        ";  // below a topic with a next sibling
constexpr std::string_view kGuideBlank = "         ";   // below a last child
constexpr std::string_view kHiddenMarker = " \x10";     // children exist but are not shown

constexpr long kGuideColumns = 80;
constexpr long kStep = 4;  // indentation per level
constexpr long kHeadingEnd = 74;

// The stored part of a TreeLine: everything up to the end of its text.
constexpr std::size_t kLineHeaderBytes =
    offsetof(TreeLine, text) + offsetof(ShortString<kTreeLineWidth>, chars);

// Next siblings still to be shown after the children of the topics above;
// kept between builds so a rebuild does not allocate.
std::vector<TreeNode*> pendingSiblings;
// The heading numbers of the shown topics in pre-order while numbers are on.
std::vector<std::pair<const TreeNode*, std::string>> headingNumbers;

// Puts s into the 1-based guide line at column c, unless it would run past
// column 80.
void PutGuide(char* guide, long c, std::string_view s) {
  if (c < 1 || c + static_cast<long>(s.size()) > kGuideColumns) return;
  std::memcpy(guide + c - 1, s.data(), s.size());
}

// Appends bytes to the line text, cut at the line width.
void AddText(TreeLine& line, const char* bytes, std::size_t count) {
  std::size_t room = kTreeLineWidth - line.text.len;
  std::size_t n = std::min(count, room);
  std::memcpy(line.text.chars + line.text.len, bytes, n);
  line.text.len = static_cast<uint8_t>(line.text.len + n);
}

bool AppendLine(StringList* list, const TreeLine& line) {
  return ListAppend(list, &line, static_cast<uint16_t>(kLineHeaderBytes + line.text.len));
}

// The heading bytes of a topic node (a length byte above 160 reads as 160).
std::string_view NodeHeading(const TreeNode* node) {
  if (node->data == nullptr || node->size < 1) return {};
  std::size_t len = std::min<std::size_t>(node->data[0], kMaxHeading);
  len = std::min<std::size_t>(len, node->size - 1u);
  return std::string_view(reinterpret_cast<const char*>(node->data + 1), len);
}

TreeNode* EntryNode(const void* data) {
  TreeNode* node = nullptr;
  std::memcpy(&node, static_cast<const char*>(data) + offsetof(TreeLine, node), sizeof node);
  return node;
}

void DrawLine(uint16_t width, uint8_t attr) {
  TreeLine line;
  CurrentTreeLine(treeLines.get(), line);
  char buffer[256];
  const std::size_t n = std::min<std::size_t>(width, sizeof buffer);
  std::memset(buffer, ' ', n);
  std::memcpy(buffer, line.text.chars, std::min<std::size_t>(line.text.len, n));
  // Written straight into the screen cells at the cursor, so that every byte
  // of a heading shows as its glyph.
  const int col = (WindMin & 0xFF) + WhereX();
  const int row = (WindMin >> 8) + WhereY();
  WriteAt(col, row, attr, std::string_view(buffer, n));
}

// The commands of the " Funktionen " menu, chosen there or by their letters.
void RunFunction(Command command) {
  switch (command) {
    case Command::kEditText:
      EditTopicFile();
      break;
    case Command::kFormatText:
      FormatTopicFile();
      break;
    case Command::kEditParameters:
      EditTopicParameters();
      break;
    case Command::kInsertTopic:
      InsertTopic();
      break;
    case Command::kDeleteTopic:
      DeleteTopic();
      break;
    case Command::kMoveTopic:
      MoveTopic();
      break;
    case Command::kSaveSubtree:
      SaveSubtree();
      break;
    case Command::kInsertSubtree:
      InsertSubtree();
      break;
    default:
      break;
  }
}

void RunFunctionMenu(Menu* funktionen) {
  MenuCommand code;
  RunMenu(funktionen, code);
  if (code.size() == 1) RunFunction(FunctionCommand(code[0]));
}

// A double click on a line: the topic's text in the editor; on the root
// line, which has no text, the function menu as for Enter.
void OpenSelectedText(Menu* funktionen) {
  TreeLine selected;
  if (!SelectedTreeLine(selected)) return;
  if (IsRootLine(selected)) {
    RunFunctionMenu(funktionen);
  } else {
    RunFunction(Command::kEditText);
  }
}

// The keys of the tree view besides the arrows, Enter and the letters of
// the " Funktionen " menu: one line a key.
struct TreeViewKey {
  KeyCode key;
  void (*action)();
};
constexpr TreeViewKey kTreeViewKeys[] = {
    {KeyTreeHelp, ShowTreeHelp},          {KeyChapterNumbers, ToggleChapterNumbers},
    {KeyTopicCounts, ShowTopicCounts},    {KeyTextKind, SwitchTextKind},
    {KeySpelling, ShowProjectSpelling},   {KeyVersionList, ShowVersionList},
    {KeyNamedSnapshot, AskNamedSnapshot},
};

}  // namespace

Window* TreeWindow() {
  return treeWindow.get();
}

void OpenTreeWindow() {
  if (treeWindow != nullptr) return;
  treeWindow = OpenWindow(1, 2, 80, 23, Colors.treeWindow, kTreeTitle);
  if (treeWindow != nullptr) ClrScr();
}

void CloseTreeWindow() {
  CloseWindow(treeWindow);
}

StringList* TreeLines() {
  return treeLines.get();
}

bool OpenTreeLines() {
  treeLines = ListInit();
  if (treeLines == nullptr) return false;
  ListSetArea(treeLines.get(), 2, 1, kTreeLineWidth, 21);
  return true;
}

void CloseTreeLines() {
  ListDispose(treeLines);
}

bool AppendTreeLines(StringList* list, TreeStore tree, std::string_view rootText, unsigned depth,
                     bool numbers) {
  if (list == nullptr || tree == nullptr) return true;
  TreeLine line;
  line.node = tree->root;
  line.record = reinterpret_cast<TopicRecord*>(tree->root->data);
  line.text.len = 0;
  AddText(line, rootText.data(), rootText.size());
  if (!AppendLine(list, line)) return false;

  TreeNode* current = tree->root->firstChild;
  if (current == nullptr) return true;

  char guide[kGuideColumns];
  std::memset(guide, ' ', sizeof guide);
  long column = 1;  // topics of level d start in column 4d - 3
  unsigned level = 1;
  pendingSiblings.clear();
  // Exactly the shown topics (down to depth) have a number, and both walks
  // go in pre-order, so the numbers are taken in turn.
  headingNumbers.clear();
  if (numbers) {
    WalkNumberedTopics(tree->root, static_cast<int>(depth),
                       [](TreeNode* node, const std::string& entry) {
                         if (!entry.empty()) headingNumbers.emplace_back(node, entry);
                         return true;
                       });
  }
  std::size_t nextNumber = 0;

  for (;;) {
    TreeNode* next = current->next;
    TreeNode* child = current->firstChild;
    PutGuide(guide, column, next != nullptr ? kGuideTee : kGuideEll);

    // The number goes in front of the heading; together they end in
    // column 74 at the latest, as the heading alone does.
    std::string_view number;
    if (nextNumber < headingNumbers.size() && headingNumbers[nextNumber].first == current) {
      number = headingNumbers[nextNumber++].second;
    }
    std::string_view heading = NodeHeading(current);
    const auto keep = static_cast<std::size_t>(std::max(kHeadingEnd + 1 - column - kStep, 0L));
    number = number.substr(0, std::min(number.size(), keep));
    heading = heading.substr(0, std::min(heading.size(), keep - number.size()));
    const bool hidden = child != nullptr && level >= depth;

    line.node = current;
    line.record = reinterpret_cast<TopicRecord*>(current->data);
    line.text.len = 0;
    AddText(line, guide, static_cast<std::size_t>(std::min(column + kStep - 1, kGuideColumns)));
    if (!number.empty()) AddText(line, number.data(), number.size());
    AddText(line, heading.data(), heading.size());
    if (hidden) AddText(line, kHiddenMarker.data(), kHiddenMarker.size());
    // A line the heap does not take ends the build, so the list never
    // silently misses lines in its middle.
    if (!AppendLine(list, line)) return false;

    PutGuide(guide, column, next != nullptr ? kGuideBar : kGuideBlank);

    if (child != nullptr && level < depth) {
      pendingSiblings.push_back(next);
      column += kStep;
      ++level;
      current = child;
      continue;
    }
    if (next != nullptr) {
      current = next;
      continue;
    }
    // The chain of this level has ended: go up until a level has a sibling
    // left to show.
    for (;;) {
      --level;
      column -= kStep;
      if (pendingSiblings.empty()) return true;
      TreeNode* resume = pendingSiblings.back();
      pendingSiblings.pop_back();
      if (resume != nullptr) {
        current = resume;
        break;
      }
    }
  }
}

bool BuildTreeLines() {
  const bool complete = AppendTreeLines(treeLines.get(), ProjectTree, Options.projectName,
                                        Options.depth, Extras.chapterNumbers);
  if (ProjectTree != nullptr) TreeGoRoot(ProjectTree);
  return complete;
}

void SelectNodeLine(TreeNode* node) {
  StringList* lines = treeLines.get();
  if (!ListFirst(lines)) return;
  while (EntryNode(lines->currentData) != node && ListNext(lines)) {
  }
  ListLocate(lines);
}

void RefreshTreeLines(TreeNode* node) {
  if (treeLines == nullptr) return;
  ListClear(treeLines.get());
  // A rebuild that runs out of memory keeps the lines that fitted; the
  // picker tells when not even the root line is left.
  static_cast<void>(BuildTreeLines());
  SelectNodeLine(node);
}

bool CurrentTreeLine(const StringList* list, TreeLine& line) {
  line = TreeLine{};
  if (list == nullptr || list->currentData == nullptr) return false;
  ListCopyCurrent(list, &line, sizeof line);
  return true;
}

bool SelectedTreeLine(TreeLine& line) {
  return CurrentTreeLine(treeLines.get(), line);
}

bool IsRootLine(const TreeLine& line) {
  return ProjectTree != nullptr && line.node == ProjectTree->root;
}

void DrawTreeLineNormal(uint16_t width) {
  DrawLine(width, Colors.treeText);
}

void DrawTreeLineSelected(uint16_t width) {
  DrawLine(width, Colors.treeSelected);
}

bool RunTreePicker(KeyCode& key, ListClicks clicks) {
  return RunListPicker(treeLines.get(), DrawTreeLineNormal, DrawTreeLineSelected, key, clicks);
}

bool ChangeTreeDepth(KeyCode key) {
  if (key == KeyRight && Options.depth < kMaxTreeDepth) {
    ++Options.depth;
  } else if (key == KeyLeft && Options.depth > 1) {
    --Options.depth;
  } else {
    return false;
  }
  TreeLine selected;
  SelectedTreeLine(selected);
  RefreshTreeLines(selected.node);
  return true;
}

bool ShowFirstOrLastLine(KeyCode key) {
  StringList* lines = treeLines.get();
  if ((key != KeyHome && key != KeyEnd) || !ListFirst(lines)) return false;
  if (key == KeyEnd) {
    while (ListNext(lines)) {
    }
  }
  ListLocate(lines);
  return true;
}

void RunTreeView(std::string_view memoryMessage, const std::function<void(KeyCode)>& onKey,
                 const TreeViewAdditions& additions) {
  OpenTreeWindow();
  bool failed = treeWindow == nullptr;
  if (!failed) failed = !OpenTreeLines();
  if (!failed) {
    failed = !BuildTreeLines();
    SelectNodeLine(ProjectTree != nullptr ? ProjectTree->root : nullptr);
  }
  if (failed) {
    MessageBox(memoryMessage, Colors.message);
  } else {
    KeyCode key = KeyEsc;
    auto showStatusAndClear = [&additions] {
      ShowStatus(treeWindow.get(), "",
                 additions.statusExtras ? additions.statusExtras() : StatusExtras{});
      ClrScr();
    };
    if (additions.atStart) {
      // The tree is drawn behind what the start offers.
      showStatusAndClear();
      DrawTreeLines();
      additions.atStart();
    }
    do {
      showStatusAndClear();
      if (!RunTreePicker(key, additions.clicks)) {
        // Only an empty list makes the picker fail: a rebuild lost even the
        // root line for lack of memory.
        MessageBox(memoryMessage, Colors.message);
        break;
      }
      onKey(key);
    } while (key != KeyEsc);
  }
  CloseTreeLines();
  CloseTreeWindow();
}

void ToggleChapterNumbers() {
  Extras.chapterNumbers = !Extras.chapterNumbers;
  SaveExtraSettings();
  TreeLine selected;
  SelectedTreeLine(selected);
  RefreshTreeLines(selected.node);
}

void DrawTreeLines() {
  ListShow(treeLines.get(), DrawTreeLineNormal, DrawTreeLineSelected);
}

void ProjectEditor(Menu* funktionen, const std::function<void()>& atStart) {
  RunTreeView(kTreeMemoryMessage,
              [funktionen](KeyCode key) {
                for (const TreeViewKey& k : kTreeViewKeys) {
                  if (k.key == key) k.action();
                }
                static_cast<void>(ShowFirstOrLastLine(key));
                if (key == KeyEnter) RunFunctionMenu(funktionen);
                if (key == KeyOpen) OpenSelectedText(funktionen);
                if (key < 0x100) RunFunction(FunctionCommand(UpperChar(static_cast<char>(key))));
                ChangeTreeDepth(key);
              },
              {TreeStatusExtras, ListClicks::Open, atStart});
}

void ResetTreeView() {
  CloseTreeLines();
  CloseTreeWindow();
  pendingSiblings.clear();
  headingNumbers.clear();
}
