#include "zweig/editor/editor_commands.h"

#include <algorithm>

#include "common/ui/keyboard.h"
#include "common/ui/string_list.h"
#include "zweig/editor/editor_view.h"
#include "zweig/editor/editor_wrap.h"

namespace {

EditPosition& Pos() {
  return *Editor.position;
}
int Len() {
  return static_cast<int>(Editor.lineBuffer.size());
}
// The character at 1-based column c of the line buffer.
uint8_t CharAt(int c) {
  return static_cast<uint8_t>(Editor.lineBuffer[c - 1]);
}
bool WordAt(int c) {
  return IsWordCharacter(CharAt(c));
}

// Ends a repeating command: the line under the cursor is loaded, and a
// redraw that a repeated key cut short is done once more in full.
void EndRepeat(bool cutShort) {
  EditorState.repeatKey = 0;
  LoadLine();
  if (cutShort) RedrawAll();
}

// One step of Ctrl-N: the rest of the line from the cursor becomes a new
// line below; the cursor stays. False when the redraw was cut short.
bool SplitStep() {
  EditPosition& pos = Pos();
  if (!RoomForLineEdit()) return true;
  std::string tail;
  if (pos.column <= Len()) {
    tail = Editor.lineBuffer.substr(pos.column - 1);
    Editor.lineBuffer.resize(pos.column - 1);
  }
  LineText text = NewLineText(tail);
  EditorLine* after = Editor.current;
  if (text == nullptr || !InsertLineAfter(after, text)) {
    // No heap for the new line: the line stays whole.
    FreeLineText(text);
    Editor.lineBuffer += tail;
    Bell();
    return true;
  }
  WriteBack();
  return DrawRows(Editor.current, pos.row);
}

}  // namespace

void CursorLeft() {
  if (Pos().column > 1) --Pos().column;
}

void CursorRight() {
  if (Pos().column < 255) ++Pos().column;
}

void LineStart() {
  Pos().column = 1;
}

void LineEnd() {
  TrimLineBuffer(Editor.lineBuffer);
  Pos().column = Len() + 1;
}

void TabRight() {
  if (Pos().column < 246) Pos().column = (Pos().column / 8 + 1) * 8;
}

void WordRight() {
  EditPosition& pos = Pos();
  if (pos.column > Len()) {
    if (Editor.current->next == nullptr) return;
    LineDown();
    pos.column = 1;
    if (Len() >= 1 && WordAt(1)) return;
  }
  int c = pos.column;
  while (c <= Len() && WordAt(c)) ++c;
  while (c <= Len() && !WordAt(c)) ++c;
  pos.column = c;
}

void WordLeft() {
  EditPosition& pos = Pos();
  int c = pos.column;
  if (c > Len()) c = Len() + 1;
  --c;
  while (c > 0 && !WordAt(c)) --c;
  if (c == 0) {
    if (Editor.current->prev != nullptr) {
      LineUp();
      c = Len();
    }
    ++c;
  } else {
    while (c > 0 && WordAt(c)) --c;
    ++c;
  }
  pos.column = c;
}

void LineDown() {
  EditPosition& pos = Pos();
  if (Editor.current->next == nullptr) return;
  WriteBack();
  EditorState.repeatKey = 24;
  bool cut = false;
  do {
    EditorLine* next = Editor.current->next;
    if (pos.row == Editor.lastCursorRow) {
      DrawLine(LineString(next->text), Editor.hOffset + 1, pos.row);
      Editor.current = next;
      ++pos.line;
      cut = !RedrawAll();
    } else {
      ++pos.row;
      Editor.current = next;
      ++pos.line;
      cut = false;
      break;
    }
  } while (cut && Editor.current->next != nullptr);
  EndRepeat(cut);
}

void LineUp() {
  EditPosition& pos = Pos();
  if (Editor.current->prev == nullptr) return;
  WriteBack();
  EditorState.repeatKey = 5;
  bool cut = false;
  do {
    EditorLine* prev = Editor.current->prev;
    if (pos.row == 1) {
      Editor.current = prev;
      --pos.line;
      cut = !RedrawAll();
    } else {
      --pos.row;
      Editor.current = prev;
      --pos.line;
      cut = false;
      break;
    }
  } while (cut && Editor.current->prev != nullptr);
  EndRepeat(cut);
}

void ScrollDown() {
  EditPosition& pos = Pos();
  if (TopLine()->prev == nullptr) return;
  WriteBack();
  EditorState.repeatKey = 23;
  bool cut = false;
  do {
    if (pos.row < Editor.lastCursorRow) {
      ++pos.row;
    } else {
      Editor.current = Editor.current->prev;
      --pos.line;
    }
    cut = !RedrawAll();
  } while (cut && TopLine()->prev != nullptr);
  EndRepeat(cut);
}

void ScrollUp() {
  EditPosition& pos = Pos();
  if (Editor.current->next == nullptr) return;
  WriteBack();
  EditorState.repeatKey = 26;
  bool cut = false;
  do {
    if (pos.row == 1) {
      Editor.current = Editor.current->next;
      ++pos.line;
    } else {
      --pos.row;
    }
    cut = !RedrawAll();
  } while (cut && Editor.current->next != nullptr);
  EndRepeat(cut);
}

void PageUp() {
  EditPosition& pos = Pos();
  if (pos.line == 1) return;
  WriteBack();
  EditorState.repeatKey = 18;
  bool cut = false;
  do {
    int n = std::min<int>(Editor.lastCursorRow, pos.line);
    for (int i = 1; i < n && Editor.current->prev != nullptr; ++i) {
      Editor.current = Editor.current->prev;
      --pos.line;
    }
    if (pos.line < pos.row) pos.row = pos.line;
    cut = !RedrawAll();
  } while (cut && pos.line > 1);
  EndRepeat(cut);
}

void PageDown() {
  EditPosition& pos = Pos();
  if (Editor.current->next == nullptr) return;
  WriteBack();
  EditorState.repeatKey = 3;
  bool cut = false;
  do {
    for (int i = 1; i < Editor.lastCursorRow && Editor.current->next != nullptr; ++i) {
      Editor.current = Editor.current->next;
      ++pos.line;
    }
    if (Editor.current->next == nullptr) pos.row = 1;
    cut = !RedrawAll();
  } while (cut && Editor.current->next != nullptr);
  EndRepeat(cut);
}

void TextStart() {
  EditPosition& pos = Pos();
  WriteBack();
  Editor.current = Editor.buffer->first;
  pos.column = pos.row = pos.line = 1;
  Editor.hOffset = 0;
  LoadLine();
  RedrawAll();
}

void TextEnd() {
  EditPosition& pos = Pos();
  WriteBack();
  while (Editor.current->next != nullptr) {
    Editor.current = Editor.current->next;
    ++pos.line;
    if (pos.row < Editor.lastCursorRow) ++pos.row;
  }
  LoadLine();
  TrimLineBuffer(Editor.lineBuffer);
  pos.column = Len() + 1;
  if (pos.column > Editor.hOffset + Editor.width) Editor.hOffset = pos.column - Editor.width;
  RedrawAll();
}

void WindowTop() {
  EditPosition& pos = Pos();
  WriteBack();
  Editor.current = TopLine();
  pos.line = pos.line + 1 - pos.row;
  pos.row = 1;
  LoadLine();
}

void WindowBottom() {
  EditPosition& pos = Pos();
  WriteBack();
  while (Editor.current->next != nullptr && pos.row < Editor.lastCursorRow) {
    Editor.current = Editor.current->next;
    ++pos.row;
    ++pos.line;
  }
  LoadLine();
}

void MoveToCell(int textRow, int column) {
  EditPosition& pos = Pos();
  WriteBack();
  Editor.current = TopLine();
  pos.line = pos.line + 1 - pos.row;
  pos.row = 1;
  while (pos.row < textRow && Editor.current->next != nullptr) {
    Editor.current = Editor.current->next;
    ++pos.row;
    ++pos.line;
  }
  pos.column = std::clamp(column, 1, 255);
  LoadLine();
  if (pos.row > Editor.lastCursorRow) {
    // The bottom row shows the line after the lowest cursor row.
    pos.row = Editor.lastCursorRow;
    RedrawAll();
  }
}

void EditorMouse(const MouseEvent& mouse) {
  int x = 0;
  int y = 0;
  if (!MouseInWindow(mouse, x, y)) return;
  switch (mouse.kind) {
    case MouseEvent::WheelUp:
      for (int i = 0; i < kWheelLines; ++i) ScrollDown();
      break;
    case MouseEvent::WheelDown:
      for (int i = 0; i < kWheelLines; ++i) ScrollUp();
      break;
    case MouseEvent::Click:
    case MouseEvent::DoubleClick: {
      const int textRow = y - Editor.statusOffset;
      if (textRow < 1 || textRow > Editor.lastCursorRow + 1 || x > Editor.width) break;
      MoveToCell(textRow, Editor.hOffset + x);
      break;
    }
    case MouseEvent::None:
      break;
  }
}

void TypeCharacter(uint8_t ch) {
  EditPosition& pos = Pos();
  std::string& buf = Editor.lineBuffer;
  if (!RoomForLineEdit()) return;
  if (Len() == 255 && buf[254] == ' ') buf.pop_back();
  if (Len() == 255 || pos.column > 255) {
    Bell();
    ShowLineFullNote();
    return;
  }
  PadLineBuffer(buf, pos.column);
  if (!EditorState.overwriteMode) {
    buf.insert(buf.begin() + (pos.column - 1), static_cast<char>(ch));
    RedrawLineFrom(pos.column);
  } else {
    if (pos.column > Len())
      buf.push_back(static_cast<char>(ch));
    else
      buf[pos.column - 1] = static_cast<char>(ch);
    DrawTextCell(pos.column, pos.row, ch);
  }
  ++pos.column;
}

void JoinNextLine() {
  EditPosition& pos = Pos();
  EditorLine* next = Editor.current->next;
  if (next == nullptr) return;
  // Backspace reaches this after moving up, which may have used the room
  // held for the write-back: the join needs it again.
  if (!RoomForLineEdit()) return;
  if (Len() + LineLength(next->text) > 255) {
    Bell();
    return;
  }
  Editor.lineBuffer += LineString(next->text);
  RedrawLineFrom(pos.column);
  DeleteLine(next);
  DrawRows(Editor.current->next, pos.row + 1);
}

void DeleteCharacter() {
  EditPosition& pos = Pos();
  if (!RoomForLineEdit()) return;
  if (pos.column <= Len()) {
    Editor.lineBuffer.erase(pos.column - 1, 1);
    RedrawLineFrom(pos.column);
  } else {
    PadLineBuffer(Editor.lineBuffer, pos.column);
    JoinNextLine();
  }
}

void DeleteLeft() {
  EditPosition& pos = Pos();
  const bool edits = pos.column > 1 ? pos.column - 1 <= Len() : pos.line > 1;
  if (edits && !RoomForLineEdit()) return;
  if (pos.column > 1) {
    --pos.column;
    if (pos.column <= Len()) {
      Editor.lineBuffer.erase(pos.column - 1, 1);
      RedrawLineFrom(pos.column);
    }
  } else if (pos.line > 1) {
    LineUp();
    pos.column = Len() + 1;
    JoinNextLine();
  }
}

void DeleteWord() {
  EditPosition& pos = Pos();
  if (!RoomForLineEdit()) return;
  if (pos.column > Len()) {
    PadLineBuffer(Editor.lineBuffer, pos.column);
    JoinNextLine();
    return;
  }
  int i = pos.column;
  if (WordAt(i)) {
    while (i <= Len() && WordAt(i)) ++i;
  } else {
    ++i;
  }
  while (i <= Len() && CharAt(i) == ' ') ++i;
  Editor.lineBuffer.erase(pos.column - 1, i - pos.column);
  RedrawLineFrom(pos.column);
}

void DeleteToLineEnd() {
  EditPosition& pos = Pos();
  if (!RoomForLineEdit()) return;
  if (Len() >= pos.column) Editor.lineBuffer.resize(pos.column - 1);
  RedrawLineFrom(pos.column);
}

void DeleteCurrentLine() {
  EditPosition& pos = Pos();
  if (Editor.current->next == nullptr) {
    if (!RoomForLineEdit()) return;
    Editor.lineBuffer.clear();
    WriteBack();
    DrawLine({}, Editor.hOffset + 1, pos.row);
  } else {
    EditorState.repeatKey = 25;
    bool cut = false;
    do {
      EditorLine* old = Editor.current;
      EditorLine* next = old->next;
      if (Editor.buffer->first == old) Editor.buffer->first = next;
      DeleteLine(old);
      Editor.current = next;
      cut = !DrawRows(Editor.current, pos.row);
    } while (cut && Editor.current->next != nullptr);
    EditorState.repeatKey = 0;
    if (cut) RedrawAll();
  }
  LoadLine();
  pos.column = 1;
}

void SplitLine() {
  EditorState.repeatKey = 14;
  while (!SplitStep()) {
  }
  EditorState.repeatKey = 0;
}

void NewLine() {
  if (!EditorState.overwriteMode) {
    // Without room for the split the cursor stays where it is.
    if (!RoomForLineEdit()) return;
    SplitStep();
  }
  Pos().column = 1;
  LineDown();
}

bool BreakBeforeWord() {
  EditPosition& pos = Pos();
  const std::string& line = Editor.lineBuffer;
  const std::size_t end = line.size();
  // Past the line's end the cursor stands after blanks: the break is there.
  if (end == 0 || pos.column != static_cast<int32_t>(end) + 1) return false;
  const std::size_t blank = line.rfind(' ', end - 1);
  if (blank == std::string::npos || blank + 1 == end || line.find_first_not_of(' ') > blank) {
    return false;
  }
  if (!RoomForLineEdit()) return false;
  EditorLine* const below = Editor.current->next;
  const int32_t column = pos.column;
  pos.column = static_cast<int32_t>(blank + 2);
  SplitStep();
  if (Editor.current->next == below) {  // no heap for the new line
    pos.column = column;
    return false;
  }
  LineDown();
  pos.column = static_cast<int32_t>(end - blank);
  return true;
}

void UndoLine() {
  EditPosition& pos = Pos();
  LoadLine();
  TrimLineBuffer(Editor.lineBuffer);
  RedrawLineFrom(Editor.hOffset + 1);
  if (Len() < pos.column) pos.column = Len() + 1;
}
