/*
 * Breaks an overlong line in the editor's line buffer and moves its tail into the lines below,
 * keeping the cursor with its character. A plain text search picks the break, the shortened line
 * is written back, and the tail then goes down through the stored lines. The soft-line list in the
 * editor's wrap state carries over from one keystroke to the next and decides whether a tail joins
 * the line below or gets a line of its own. The remaining code picks the width and writes notes on
 * the status line.
 */
#include "zweig/editor/editor_wrap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr int kNarrowest = 20;
constexpr int kWrapNoteColumn = 42;
constexpr int kLineFullColumn = 60;
constexpr char kLineFull[] = "Zeile voll";
constexpr char kWrapOn[] = "Umbruch bei ";
// Breaks taken after one character at most: a paste may bring a long word.
constexpr int kMostBreaks = 16;

// A wrapWidth of 0 falls back to the global width; either is held to 20..kMaxLineLength.
int CurrentWrapWidth(Editor& ed) {
  const int width = ed.settings.wrapWidth > 0 ? ed.settings.wrapWidth : Options.textWidth;
  return std::clamp(width, kNarrowest, static_cast<int>(kMaxLineLength));
}

void WriteNote(Editor& ed, int column, std::string_view text, std::size_t clear) {
  // Without a status line, window row 1 shows text, which a note would overwrite.
  if (!ed.view.statusLine) return;
  GotoXY(column, 1);
  HighVideo();
  CrtWrite(text);
  if (clear > text.size()) CrtWrite(std::string(clear - text.size(), ' '));
  LowVideo();
  PlaceCursor(ed);
}

// Compares addresses and never reads through the stored pointers.
bool IsSoft(Editor& ed, const EditorLine* line) {
  return std::find(ed.wrap.softLines.begin(), ed.wrap.softLines.end(), line) !=
         ed.wrap.softLines.end();
}

// Allocates before freeing, so a failure leaves the line with its old text.
bool ReplaceText(Editor& ed, EditorLine* line, std::string_view text) {
  LineText replacement = NewLineText(ed, text);
  if (replacement == nullptr) return false;
  FreeLineText(ed, line->text);
  line->text = replacement;
  return true;
}

// Puts rest on the line below line: in front of it when the wrap made it,
// else on a new line. A line below that grows beyond the width breaks in
// turn. False (the bell) when the heap has no room.
bool CarryDown(Editor& ed, EditorLine* line, std::string rest, std::size_t width) {
  for (int i = 0; i < kMostBreaks; ++i) {
    EditorLine* below = line->next;
    const std::string_view belowText = below != nullptr ? LineString(below->text) : "";
    // The limit is the longest storable line, not the wrap width: a joined line may be too wide
    // here, and the search further down breaks it again.
    if (below != nullptr && IsSoft(ed, below) &&
        rest.size() + 1 + belowText.size() <= static_cast<std::size_t>(kMaxLineLength)) {
      std::string joined = rest;
      if (!belowText.empty()) joined += ' ';
      joined += belowText;
      if (!ReplaceText(ed, below, joined)) break;
    } else {
      LineText text = NewLineText(ed, rest);
      EditorLine* after = line;
      if (text == nullptr || !InsertLineAfter(ed, after, text)) {
        FreeLineText(ed, text);
        break;
      }
      ed.wrap.softLines.push_back(after);
      return true;
    }
    // A copy, because ReplaceText frees the text that belowText views.
    const std::string text(LineString(below->text));
    const WrapBreak at = FindWrapBreak(text, width);
    if (!at.found) return true;
    if (!ReplaceText(ed, below, std::string_view(text).substr(0, at.firstEnd))) break;
    rest = text.substr(at.restStart);
    line = below;
  }
  Bell();
  return false;
}

}  // namespace

WrapBreak FindWrapBreak(std::string_view line, std::size_t width) {
  WrapBreak b;
  if (line.size() <= width) return b;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return b;
  // The last blank with at most width characters before it and a word
  // before it; else (a first word longer than the width) the blank behind
  // the first word.
  std::size_t blank = std::string_view::npos;
  // Starting at index width lets the first part fill the width exactly: "aaa bbb ccc" at width 7
  // finds the blank at 7, so firstEnd is 7 and restStart 8.
  for (std::size_t i = std::min(width, line.size() - 1); i > first; --i) {
    if (line[i] == ' ') {
      blank = i;
      break;
    }
  }
  if (blank == std::string_view::npos) blank = line.find(' ', first);
  if (blank == std::string_view::npos) return b;
  const std::size_t rest = line.find_first_not_of(' ', blank);
  // Only blanks follow, so nothing would move; the line may run past the width until another word
  // starts.
  if (rest == std::string_view::npos) return b;
  std::size_t end = blank;
  while (end > first && line[end - 1] == ' ') --end;
  b.found = true;
  b.firstEnd = end;
  b.restStart = rest;
  return b;
}

int WrapWidthFor(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name =
      Cp437UpperCase(slash == std::string_view::npos ? path : path.substr(slash + 1));
  int width = 0;
  if (ProjectTree != nullptr) {
    WalkTopicNodes(ProjectTree->root, [&](TreeNode* node) {
      const TopicRecord& topic = AsTopic(node->data);
      // Returning true walks on; the first topic with this file name ends the walk, even if its
      // width is then too small to use.
      if (Cp437UpperCase(TopicFileName(topic)) != name) return true;
      width = topic.width;
      return false;
    });
  }
  return width >= kNarrowest ? width : Options.textWidth;
}

void WrapAfterTyping(Editor& ed) {
  if (!Extras.wordWrap) return;
  const auto width = static_cast<std::size_t>(CurrentWrapWidth(ed));
  EditPosition& position = *ed.view.position;
  for (int i = 0; i < kMostBreaks; ++i) {
    std::string& line = ed.view.lineBuffer;
    const WrapBreak at = FindWrapBreak(line, width);
    if (!at.found || !RoomForLineEdit(ed)) return;
    const auto cursor = static_cast<std::size_t>(position.column);  // 1-based
    const std::string rest = line.substr(at.restStart);
    const std::string whole = line;
    line.resize(at.firstEnd);
    // CarryDown works on the stored lines, so the shortened text must be in current first.
    WriteBack(ed);
    if (!CarryDown(ed, ed.view.current, rest, width)) {
      line = whole;
      WriteBack(ed);
      return;
    }
    DrawRows(ed, ed.view.current, position.row);
    // With restStart 8, a cursor in column 12 lands in column 4 of the next line, and the loop
    // then checks that line. A cursor before the rest stays, at most one column behind the
    // shortened text.
    if (cursor - 1 >= at.restStart) {
      // The cursor goes with its word.
      position.column = 1;
      LineDown(ed);
      position.column = static_cast<int32_t>(cursor - at.restStart);
    } else {
      position.column = static_cast<int32_t>(std::min(cursor, at.firstEnd + 1));
      return;
    }
  }
}

void ForgetSoftBreaks(Editor& ed) {
  ed.wrap.softLines.clear();
}

void ToggleWordWrap(Editor& ed) {
  Extras.wordWrap = !Extras.wordWrap;
  SaveExtraSettings();
  DrawWrapNote(ed);
}

void DrawWrapNote(Editor& ed) {
  if (Extras.wordWrap) {
    // The field is 16 cells, enough for the label and three digits, so a shorter number leaves no
    // old digits behind.
    WriteNote(ed, kWrapNoteColumn, kWrapOn + std::to_string(CurrentWrapWidth(ed)),
              sizeof kWrapOn + 3);
  } else {
    WriteNote(ed, kWrapNoteColumn, "", sizeof kWrapOn + 3);
  }
}

void ShowLineFullNote(Editor& ed) {
  WriteNote(ed, kLineFullColumn, kLineFull, 0);
  ed.wrap.lineFullShown = true;
}

void ClearLineFullNote(Editor& ed) {
  // The flag spares the status line a rewrite when no note is showing.
  if (!ed.wrap.lineFullShown) return;
  ed.wrap.lineFullShown = false;
  WriteNote(ed, kLineFullColumn, "", sizeof kLineFull - 1);
}
