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

bool lineFullShown = false;


int CurrentWrapWidth() {
  const int width = EditorState.wrapWidth > 0 ? EditorState.wrapWidth : Options.textWidth;
  return std::clamp(width, kNarrowest, static_cast<int>(kMaxLineLength));
}

void WriteNote(int column, std::string_view text, std::size_t clear) {
  if (!Editor.statusLine) return;
  GotoXY(column, 1);
  HighVideo();
  CrtWrite(text);
  if (clear > text.size()) CrtWrite(std::string(clear - text.size(), ' '));
  LowVideo();
  PlaceCursor();
}

// Lines the wrap made since the last command that was not typing: when the
// line above one of them breaks again, its words go in front of that line
// rather than onto a new one, so that typing inside a line pushes its words
// along the lines it wrapped into.
std::vector<const EditorLine*> softLines;

bool IsSoft(const EditorLine* line) {
  return std::find(softLines.begin(), softLines.end(), line) != softLines.end();
}

bool ReplaceText(EditorLine* line, std::string_view text) {
  LineText replacement = NewLineText(text);
  if (replacement == nullptr) return false;
  FreeLineText(line->text);
  line->text = replacement;
  return true;
}

// Puts rest on the line below line: in front of it when the wrap made it,
// else on a new line. A line below that grows beyond the width breaks in
// turn. False (the bell) when the heap has no room.
bool CarryDown(EditorLine* line, std::string rest, std::size_t width) {
  for (int i = 0; i < kMostBreaks; ++i) {
    EditorLine* below = line->next;
    const std::string_view belowText = below != nullptr ? LineString(below->text) : "";
    if (below != nullptr && IsSoft(below) &&
        rest.size() + 1 + belowText.size() <= static_cast<std::size_t>(kMaxLineLength)) {
      std::string joined = rest;
      if (!belowText.empty()) joined += ' ';
      joined += belowText;
      if (!ReplaceText(below, joined)) break;
    } else {
      LineText text = NewLineText(rest);
      EditorLine* after = line;
      if (text == nullptr || !InsertLineAfter(after, text)) {
        FreeLineText(text);
        break;
      }
      softLines.push_back(after);
      return true;
    }
    const std::string text(LineString(below->text));
    const WrapBreak at = FindWrapBreak(text, width);
    if (!at.found) return true;
    if (!ReplaceText(below, std::string_view(text).substr(0, at.firstEnd))) break;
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
  for (std::size_t i = std::min(width, line.size() - 1); i > first; --i) {
    if (line[i] == ' ') {
      blank = i;
      break;
    }
  }
  if (blank == std::string_view::npos) blank = line.find(' ', first);
  if (blank == std::string_view::npos) return b;
  const std::size_t rest = line.find_first_not_of(' ', blank);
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
  const std::string name = Cp437UpperCase(slash == std::string_view::npos ? path
                                                                          : path.substr(slash + 1));
  int width = 0;
  if (ProjectTree != nullptr) {
    WalkTopicNodes(ProjectTree->root, [&](TreeNode* node) {
      const TopicRecord& topic = AsTopic(node->data);
      if (Cp437UpperCase(TopicFileName(topic)) != name) return true;
      width = topic.width;
      return false;
    });
  }
  return width >= kNarrowest ? width : Options.textWidth;
}

void WrapAfterTyping() {
  if (!Extras.wordWrap) return;
  const auto width = static_cast<std::size_t>(CurrentWrapWidth());
  EditPosition& position = *Editor.position;
  for (int i = 0; i < kMostBreaks; ++i) {
    std::string& line = Editor.lineBuffer;
    const WrapBreak at = FindWrapBreak(line, width);
    if (!at.found || !RoomForLineEdit()) return;
    const auto cursor = static_cast<std::size_t>(position.column);  // 1-based
    const std::string rest = line.substr(at.restStart);
    const std::string whole = line;
    line.resize(at.firstEnd);
    WriteBack();
    if (!CarryDown(Editor.current, rest, width)) {
      line = whole;
      WriteBack();
      return;
    }
    DrawRows(Editor.current, position.row);
    if (cursor - 1 >= at.restStart) {
      // The cursor goes with its word.
      position.column = 1;
      LineDown();
      position.column = static_cast<int32_t>(cursor - at.restStart);
    } else {
      position.column = static_cast<int32_t>(std::min(cursor, at.firstEnd + 1));
      return;
    }
  }
}

void ForgetSoftBreaks() {
  softLines.clear();
}

void ToggleWordWrap() {
  Extras.wordWrap = !Extras.wordWrap;
  SaveExtraSettings();
  DrawWrapNote();
}

void DrawWrapNote() {
  if (Extras.wordWrap) {
    WriteNote(kWrapNoteColumn, kWrapOn + std::to_string(CurrentWrapWidth()), sizeof kWrapOn + 3);
  } else {
    WriteNote(kWrapNoteColumn, "", sizeof kWrapOn + 3);
  }
}

void ShowLineFullNote() {
  WriteNote(kLineFullColumn, kLineFull, 0);
  lineFullShown = true;
}

void ClearLineFullNote() {
  if (!lineFullShown) return;
  lineFullShown = false;
  WriteNote(kLineFullColumn, "", sizeof kLineFull - 1);
}
