// The tree view of the outline editor: the project as an indented list of
// headings with box-drawing guide lines, one display line per shown topic,
// rebuilt completely after every change and shown with the list picker.
// The topic functions work on the node and record of the selected line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/keyboard.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "zweig/config/status_extras.h"

struct Window;

// Width of a display line and of the list area in the tree window.
constexpr int kTreeLineWidth = 76;
// Deepest level the arrow keys show.
constexpr uint16_t kMaxTreeDepth = 20;

// One entry of the display list. Only the used part of text is stored in the
// list (the entry's size tells how much), so reading an entry back starts
// from a zeroed TreeLine.
struct TreeLine {
  TreeNode* node = nullptr;       // the node shown; the root for the first line
  TopicRecord* record = nullptr;  // node's data; the root's (unused) pointer on the first line
  ShortString<kTreeLineWidth> text;
};

inline constexpr char kTreeMemoryMessage[] = "Kein Speicher mehr zur Projekt-Bearbeitung vorhanden";

// The display list while the tree view runs (nullptr otherwise).
StringList* TreeLines();
// Makes the empty display list with its area in the tree window; false (no
// list) when the heap does not take it. Closing releases it with its lines.
[[nodiscard]] bool OpenTreeLines();
void CloseTreeLines();
// The " Projekt-Baum " window while it is open (nullptr otherwise).
Window* TreeWindow();

// Opens the tree window (column 1, row 2, 80x23, framed, " Projekt-Baum ",
// colour treeWindow) / closes it; closing a closed window does nothing.
void OpenTreeWindow();
void CloseTreeWindow();

// Appends the display lines of tree to list: first rootText for the root,
// then every topic down to `depth` levels in pre-order. With numbers, each
// topic's heading follows the number the print file gives it ("1.2 "),
// number and heading cut together where the heading alone would be. Stops
// at the first line the heap does not take and returns false then.
[[nodiscard]] bool AppendTreeLines(StringList* list, TreeStore tree, std::string_view rootText,
                                   unsigned depth, bool numbers = false);
// AppendTreeLines for the open project into TreeLines (projectName, depth,
// numbers when they are switched on); false when a line did not fit.
[[nodiscard]] bool BuildTreeLines();
// Makes the line showing node the selected line of TreeLines and scrolls it
// into view; the last line when no line shows node.
void SelectNodeLine(TreeNode* node);
// Clears TreeLines, builds them again and selects the line of node.
void RefreshTreeLines(TreeNode* node);

// The entry in list->currentData (the selected line after the picker ran).
// False when there is none.
bool CurrentTreeLine(const StringList* list, TreeLine& line);
// The selected line of TreeLines.
bool SelectedTreeLine(TreeLine& line);
// True for the first line, the one that shows the root.
bool IsRootLine(const TreeLine& line);

// Draws the entry in TreeLines->currentData at the cursor, filled with
// blanks to width, in treeText / treeSelected.
void DrawTreeLineNormal(uint16_t width);
void DrawTreeLineSelected(uint16_t width);
// Runs the list picker on TreeLines with the two drawing procedures; false
// when the list is empty.
[[nodiscard]] bool RunTreePicker(KeyCode& key, ListClicks clicks = ListClicks::Select);
// Right arrow below the deepest level: one level more; Left arrow above 1:
// one level less; then rebuilds keeping the selected node selected. False
// for any other key and when the depth cannot change.
bool ChangeTreeDepth(KeyCode key);

// Home: the first line; End: the last line. False for any other key.
bool ShowFirstOrLastLine(KeyCode key);

// What a tree view adds to the designed one (zweig's does; zwshow's does
// not).
struct TreeViewAdditions {
  std::function<StatusExtras()> statusExtras;  // extras of the status line
  ListClicks clicks = ListClicks::Select;      // what a click on a line does
  std::function<void()> atStart;               // runs once, the lines shown
};

// The tree view of a project: opens the tree window with the display lines
// (root line selected), then shows the status line and runs the picker,
// handing every key it ends on to onKey, until Esc; closes it again. Lack
// of memory for the lines shows memoryMessage and ends the view.
void RunTreeView(std::string_view memoryMessage, const std::function<void(KeyCode)>& onKey,
                 const TreeViewAdditions& additions = {});

// Keys of the tree view besides the designed ones.
constexpr KeyCode KeyChapterNumbers = KeyF2;  // heading numbers on / off
constexpr KeyCode KeyTopicCounts = KeyF3;     // words and characters window
constexpr KeyCode KeyTextKind = KeyF6;        // plain or Markdown texts
// F1 (the help window) is in tree_help.h; Home and End show the first and
// the last line.

// Switches the heading numbers on or off, remembers the choice in the
// settings file and rebuilds the lines keeping the selected one.
void ToggleChapterNumbers();

struct Menu;
// "Projekt bearbeiten": runs the tree view until Esc; Enter opens funktionen
// (the " Funktionen " menu). atStart, when given, runs once the tree is
// first drawn (the offers of a start).
void ProjectEditor(Menu* funktionen, const std::function<void()>& atStart = {});
// Draws the shown page of TreeLines with the selected line highlighted,
// without reading a key.
void DrawTreeLines();

// Program-start state (no list, no window). For tests.
void ResetTreeView();
