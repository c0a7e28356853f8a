/*
 * Moves the cursor through a linked list of text lines and edits the line under it. The current
 * line is edited in the line buffer; moves to another line call WriteBack first, then change
 * current, row and line together and fetch the new line with LoadLine. The window's top line has
 * the number line + 1 - row, which scrolling shifts by changing one of the two. Repeating commands
 * keep their key code in repeatKey while they redraw; a redraw that returns false was cut short,
 * and the command takes another step if it can before drawing in full.
 */
#include "zweig/editor/editor_commands.h"

#include <algorithm>

#include "common/ui/keyboard.h"
#include "common/ui/string_list.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_view.h"
#include "zweig/editor/editor_wrap.h"

namespace {

EditPosition& Pos(Editor& ed) {
  return *ed.view.position;
}
int Len(Editor& ed) {
  return static_cast<int>(ed.view.lineBuffer.size());
}
// The character at 1-based column c of the line buffer.
uint8_t CharAt(Editor& ed, int c) {
  return static_cast<uint8_t>(ed.view.lineBuffer[c - 1]);
}
bool WordAt(Editor& ed, int c) {
  return IsWordCharacter(CharAt(ed, c));
}

// Ends a repeating command: the line under the cursor is loaded, and a
// redraw that a repeated key cut short is done once more in full.
void EndRepeat(Editor& ed, bool cutShort) {
  // Cleared before the redraw below, which has to run to its end and not be cut short again by the
  // repeating key.
  ed.settings.repeatKey = 0;
  LoadLine(ed);
  if (cutShort) RedrawAll(ed);
}

// One step of Ctrl-N: the rest of the line from the cursor becomes a new
// line below; the cursor stays. False when the redraw was cut short.
bool SplitStep(Editor& ed) {
  EditPosition& pos = Pos(ed);
  // True although nothing was split: the result tells SplitLine whether to stop, not whether a
  // line was added.
  if (!RoomForLineEdit(ed)) return true;
  std::string tail;
  // With "Hallo Welt" and column 7 the tail is "Welt" and "Hallo " stays; past the end the tail is
  // empty, which inserts an empty line.
  if (pos.column <= Len(ed)) {
    tail = ed.view.lineBuffer.substr(pos.column - 1);
    ed.view.lineBuffer.resize(pos.column - 1);
  }
  LineText text = NewLineText(ed, tail);
  EditorLine* after = ed.view.current;
  if (text == nullptr || !InsertLineAfter(ed, after, text)) {
    // No heap for the new line: the line stays whole.
    FreeLineText(ed, text);
    ed.view.lineBuffer += tail;
    Bell();
    return true;
  }
  WriteBack(ed);
  return DrawRows(ed, ed.view.current, pos.row);
}

}  // namespace

void CursorLeft(Editor& ed) {
  if (Pos(ed).column > 1) --Pos(ed).column;
}

void CursorRight(Editor& ed) {
  if (Pos(ed).column < 255) ++Pos(ed).column;
}

void LineStart(Editor& ed) {
  Pos(ed).column = 1;
}

void LineEnd(Editor& ed) {
  TrimLineBuffer(ed.view.lineBuffer);
  Pos(ed).column = Len(ed) + 1;
}

void TabRight(Editor& ed) {
  // Stops are the multiples of 8: column 1 goes to 8, 8 to 16, 245 to 248. From 246 on the column
  // stays, which keeps the result within 255.
  if (Pos(ed).column < 246) Pos(ed).column = (Pos(ed).column / 8 + 1) * 8;
}

void WordRight(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (pos.column > Len(ed)) {
    if (ed.view.current->next == nullptr) return;
    LineDown(ed);
    pos.column = 1;
    if (Len(ed) >= 1 && WordAt(ed, 1)) return;
  }
  // In "ab, cd" from column 1 the first loop stops at 3 and the second at 5; without another word
  // the cursor ends at Len + 1.
  int c = pos.column;
  while (c <= Len(ed) && WordAt(ed, c)) ++c;
  while (c <= Len(ed) && !WordAt(ed, c)) ++c;
  pos.column = c;
}

void WordLeft(Editor& ed) {
  EditPosition& pos = Pos(ed);
  int c = pos.column;
  if (c > Len(ed)) c = Len(ed) + 1;
  --c;
  while (c > 0 && !WordAt(ed, c)) --c;
  // No word to the left: the cursor goes behind the end of the previous line, or to column 1 when
  // there is none.
  if (c == 0) {
    if (ed.view.current->prev != nullptr) {
      LineUp(ed);
      c = Len(ed);
    }
    ++c;
  } else {
    while (c > 0 && WordAt(ed, c)) --c;
    ++c;
  }
  pos.column = c;
}

void LineDown(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (ed.view.current->next == nullptr) return;
  WriteBack(ed);
  ed.settings.repeatKey = 24;
  bool cut = false;
  do {
    EditorLine* next = ed.view.current->next;
    // On the lowest cursor row the row stays and the text moves up. The new line is drawn there
    // first, ahead of the full redraw that a repeated key may cut short.
    if (pos.row == ed.view.lastCursorRow) {
      DrawLine(ed, LineString(next->text), ed.view.hOffset + 1, pos.row);
      ed.view.current = next;
      ++pos.line;
      cut = !RedrawAll(ed);
    } else {
      ++pos.row;
      ed.view.current = next;
      ++pos.line;
      cut = false;
      break;
    }
  } while (cut && ed.view.current->next != nullptr);
  EndRepeat(ed, cut);
}

void LineUp(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (ed.view.current->prev == nullptr) return;
  WriteBack(ed);
  ed.settings.repeatKey = 5;
  bool cut = false;
  do {
    EditorLine* prev = ed.view.current->prev;
    if (pos.row == 1) {
      ed.view.current = prev;
      --pos.line;
      cut = !RedrawAll(ed);
    } else {
      --pos.row;
      ed.view.current = prev;
      --pos.line;
      cut = false;
      break;
    }
  } while (cut && ed.view.current->prev != nullptr);
  EndRepeat(ed, cut);
}

void ScrollDown(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (TopLine(ed)->prev == nullptr) return;
  WriteBack(ed);
  ed.settings.repeatKey = 23;
  bool cut = false;
  do {
    if (pos.row < ed.view.lastCursorRow) {
      ++pos.row;
    } else {
      ed.view.current = ed.view.current->prev;
      --pos.line;
    }
    cut = !RedrawAll(ed);
  } while (cut && TopLine(ed)->prev != nullptr);
  EndRepeat(ed, cut);
}

void ScrollUp(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (ed.view.current->next == nullptr) return;
  WriteBack(ed);
  ed.settings.repeatKey = 26;
  bool cut = false;
  do {
    if (pos.row == 1) {
      ed.view.current = ed.view.current->next;
      ++pos.line;
    } else {
      --pos.row;
    }
    cut = !RedrawAll(ed);
  } while (cut && ed.view.current->next != nullptr);
  EndRepeat(ed, cut);
}

void PageUp(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (pos.line == 1) return;
  WriteBack(ed);
  ed.settings.repeatKey = 18;
  bool cut = false;
  do {
    int n = std::min<int>(ed.view.lastCursorRow, pos.line);
    for (int i = 1; i < n && ed.view.current->prev != nullptr; ++i) {
      ed.view.current = ed.view.current->prev;
      --pos.line;
    }
    if (pos.line < pos.row) pos.row = pos.line;
    cut = !RedrawAll(ed);
  } while (cut && pos.line > 1);
  EndRepeat(ed, cut);
}

void PageDown(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (ed.view.current->next == nullptr) return;
  WriteBack(ed);
  ed.settings.repeatKey = 3;
  bool cut = false;
  do {
    for (int i = 1; i < ed.view.lastCursorRow && ed.view.current->next != nullptr; ++i) {
      ed.view.current = ed.view.current->next;
      ++pos.line;
    }
    if (ed.view.current->next == nullptr) pos.row = 1;
    cut = !RedrawAll(ed);
  } while (cut && ed.view.current->next != nullptr);
  EndRepeat(ed, cut);
}

void TextStart(Editor& ed) {
  EditPosition& pos = Pos(ed);
  WriteBack(ed);
  ed.view.current = ed.view.buffer->first;
  pos.column = pos.row = pos.line = 1;
  ed.view.hOffset = 0;
  LoadLine(ed);
  RedrawAll(ed);
}

void TextEnd(Editor& ed) {
  EditPosition& pos = Pos(ed);
  WriteBack(ed);
  while (ed.view.current->next != nullptr) {
    ed.view.current = ed.view.current->next;
    ++pos.line;
    if (pos.row < ed.view.lastCursorRow) ++pos.row;
  }
  LoadLine(ed);
  TrimLineBuffer(ed.view.lineBuffer);
  pos.column = Len(ed) + 1;
  // Scrolls sideways just far enough: with width 78 and column 101 the offset becomes 23, which
  // puts the cursor in the last cell.
  if (pos.column > ed.view.hOffset + ed.view.width) ed.view.hOffset = pos.column - ed.view.width;
  RedrawAll(ed);
}

void WindowTop(Editor& ed) {
  EditPosition& pos = Pos(ed);
  WriteBack(ed);
  ed.view.current = TopLine(ed);
  pos.line = pos.line + 1 - pos.row;
  pos.row = 1;
  LoadLine(ed);
}

void WindowBottom(Editor& ed) {
  EditPosition& pos = Pos(ed);
  WriteBack(ed);
  while (ed.view.current->next != nullptr && pos.row < ed.view.lastCursorRow) {
    ed.view.current = ed.view.current->next;
    ++pos.row;
    ++pos.line;
  }
  LoadLine(ed);
}

void MoveToCell(Editor& ed, int textRow, int column) {
  EditPosition& pos = Pos(ed);
  WriteBack(ed);
  ed.view.current = TopLine(ed);
  pos.line = pos.line + 1 - pos.row;
  pos.row = 1;
  while (pos.row < textRow && ed.view.current->next != nullptr) {
    ed.view.current = ed.view.current->next;
    ++pos.row;
    ++pos.line;
  }
  pos.column = std::clamp(column, 1, 255);
  LoadLine(ed);
  if (pos.row > ed.view.lastCursorRow) {
    // The bottom row shows the line after the lowest cursor row.
    pos.row = ed.view.lastCursorRow;
    RedrawAll(ed);
  }
}

void EditorMouse(Editor& ed, const MouseEvent& mouse) {
  int x = 0;
  int y = 0;
  if (!MouseInWindow(mouse, x, y)) return;
  switch (mouse.kind) {
    case MouseEvent::WheelUp:
      for (int i = 0; i < kWheelLines; ++i) ScrollDown(ed);
      break;
    case MouseEvent::WheelDown:
      for (int i = 0; i < kWheelLines; ++i) ScrollUp(ed);
      break;
    case MouseEvent::Click:
    case MouseEvent::DoubleClick: {
      const int textRow = y - ed.view.statusOffset;
      if (textRow < 1 || textRow > ed.view.lastCursorRow + 1 || x > ed.view.width) break;
      MoveToCell(ed, textRow, ed.view.hOffset + x);
      break;
    }
    case MouseEvent::None:
      break;
  }
}

void TypeCharacter(Editor& ed, uint8_t ch) {
  EditPosition& pos = Pos(ed);
  std::string& buf = ed.view.lineBuffer;
  if (!RoomForLineEdit(ed)) return;
  // A blank in column 255 is given up to make room; a full line ending in anything else takes no
  // more characters.
  if (Len(ed) == 255 && buf[254] == ' ') buf.pop_back();
  if (Len(ed) == 255 || pos.column > 255) {
    Bell();
    ShowLineFullNote(ed);
    return;
  }
  // The insertion below needs at least column - 1 characters in the buffer, so a cursor beyond the
  // text gets blanks before it.
  PadLineBuffer(buf, pos.column);
  if (!ed.settings.overwriteMode) {
    buf.insert(buf.begin() + (pos.column - 1), static_cast<char>(ch));
    RedrawLineFrom(ed, pos.column);
  } else {
    if (pos.column > Len(ed))
      buf.push_back(static_cast<char>(ch));
    else
      buf[pos.column - 1] = static_cast<char>(ch);
    DrawTextCell(ed, pos.column, pos.row, ch);
  }
  ++pos.column;
}

void JoinNextLine(Editor& ed) {
  EditPosition& pos = Pos(ed);
  EditorLine* next = ed.view.current->next;
  if (next == nullptr) return;
  // Backspace reaches this after moving up, which may have used the room
  // held for the write-back: the join needs it again.
  if (!RoomForLineEdit(ed)) return;
  if (Len(ed) + LineLength(next->text) > 255) {
    Bell();
    return;
  }
  ed.view.lineBuffer += LineString(next->text);
  RedrawLineFrom(ed, pos.column);
  DeleteLine(ed, next);
  DrawRows(ed, ed.view.current->next, pos.row + 1);
}

void DeleteCharacter(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (!RoomForLineEdit(ed)) return;
  if (pos.column <= Len(ed)) {
    ed.view.lineBuffer.erase(pos.column - 1, 1);
    RedrawLineFrom(ed, pos.column);
  } else {
    // Blanks fill the gap up to the cursor, so that the next line's text is joined there and not
    // at the old end.
    PadLineBuffer(ed.view.lineBuffer, pos.column);
    JoinNextLine(ed);
  }
}

void DeleteLeft(Editor& ed) {
  EditPosition& pos = Pos(ed);
  // Past the line's end the step only moves the cursor and needs no room. Checking before any move
  // means that a refusal leaves the cursor in place.
  const bool edits = pos.column > 1 ? pos.column - 1 <= Len(ed) : pos.line > 1;
  if (edits && !RoomForLineEdit(ed)) return;
  if (pos.column > 1) {
    --pos.column;
    if (pos.column <= Len(ed)) {
      ed.view.lineBuffer.erase(pos.column - 1, 1);
      RedrawLineFrom(ed, pos.column);
    }
  } else if (pos.line > 1) {
    // LineUp writes the buffer back first, which JoinNextLine relies on: it reads the stored text
    // of the line below.
    LineUp(ed);
    pos.column = Len(ed) + 1;
    JoinNextLine(ed);
  }
}

void DeleteWord(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (!RoomForLineEdit(ed)) return;
  if (pos.column > Len(ed)) {
    PadLineBuffer(ed.view.lineBuffer, pos.column);
    JoinNextLine(ed);
    return;
  }
  int i = pos.column;
  // i ends on the first character to keep: "ab cd" at column 1 gives 4, so 3 characters go. On a
  // separator only that one and the blanks behind it are erased.
  if (WordAt(ed, i)) {
    while (i <= Len(ed) && WordAt(ed, i)) ++i;
  } else {
    ++i;
  }
  while (i <= Len(ed) && CharAt(ed, i) == ' ') ++i;
  ed.view.lineBuffer.erase(pos.column - 1, i - pos.column);
  RedrawLineFrom(ed, pos.column);
}

void DeleteToLineEnd(Editor& ed) {
  EditPosition& pos = Pos(ed);
  if (!RoomForLineEdit(ed)) return;
  if (Len(ed) >= pos.column) ed.view.lineBuffer.resize(pos.column - 1);
  RedrawLineFrom(ed, pos.column);
}

void DeleteCurrentLine(Editor& ed) {
  EditPosition& pos = Pos(ed);
  // The last line is emptied and not unlinked, so the buffer keeps at least one line.
  if (ed.view.current->next == nullptr) {
    if (!RoomForLineEdit(ed)) return;
    ed.view.lineBuffer.clear();
    WriteBack(ed);
    DrawLine(ed, {}, ed.view.hOffset + 1, pos.row);
  } else {
    ed.settings.repeatKey = 25;
    bool cut = false;
    do {
      EditorLine* old = ed.view.current;
      EditorLine* next = old->next;
      if (ed.view.buffer->first == old) ed.view.buffer->first = next;
      DeleteLine(ed, old);
      ed.view.current = next;
      cut = !DrawRows(ed, ed.view.current, pos.row);
    } while (cut && ed.view.current->next != nullptr);
    ed.settings.repeatKey = 0;
    if (cut) RedrawAll(ed);
  }
  // Replaces the buffer, which after a removal still holds the deleted line's text; a WriteBack
  // before this would put that text into the line that moved up.
  LoadLine(ed);
  pos.column = 1;
}

void SplitLine(Editor& ed) {
  ed.settings.repeatKey = 14;
  // After the first step the tail is empty, so each repeat inserts an empty line below.
  while (!SplitStep(ed)) {
  }
  ed.settings.repeatKey = 0;
}

void NewLine(Editor& ed) {
  if (!ed.settings.overwriteMode) {
    // Without room for the split the cursor stays where it is.
    if (!RoomForLineEdit(ed)) return;
    SplitStep(ed);
  }
  Pos(ed).column = 1;
  LineDown(ed);
}

bool BreakBeforeWord(Editor& ed) {
  EditPosition& pos = Pos(ed);
  const std::string& line = ed.view.lineBuffer;
  const std::size_t end = line.size();
  // Past the line's end the cursor stands after blanks: the break is there.
  if (end == 0 || pos.column != static_cast<int32_t>(end) + 1) return false;
  const std::size_t blank = line.rfind(' ', end - 1);
  // Rejects a line with no blank, with a blank at its end, or with only blanks before the word,
  // where a break would leave an empty line above.
  if (blank == std::string::npos || blank + 1 == end || line.find_first_not_of(' ') > blank) {
    return false;
  }
  if (!RoomForLineEdit(ed)) return false;
  EditorLine* const below = ed.view.current->next;
  const int32_t column = pos.column;
  // The split goes to the word's first letter: in "ab cde" the blank has index 2, which gives
  // column 4. On the new line the cursor then gets 6 - 2 = 4, just behind "cde".
  pos.column = static_cast<int32_t>(blank + 2);
  SplitStep(ed);
  // SplitStep returns true on failure as well, so an unchanged neighbour is the sign that no line
  // was added.
  if (ed.view.current->next == below) {  // no heap for the new line
    pos.column = column;
    return false;
  }
  LineDown(ed);
  pos.column = static_cast<int32_t>(end - blank);
  return true;
}

void UndoLine(Editor& ed) {
  EditPosition& pos = Pos(ed);
  // Takes back what was changed since the last WriteBack; edits already written back stay.
  LoadLine(ed);
  TrimLineBuffer(ed.view.lineBuffer);
  RedrawLineFrom(ed, ed.view.hOffset + 1);
  if (Len(ed) < pos.column) pos.column = Len(ed) + 1;
}
