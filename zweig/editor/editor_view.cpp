#include "zweig/editor/editor_view.h"

#include <algorithm>
#include <cstdio>

#include "common/host/crt.h"
#include "common/host/video.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_wrap.h"

EditorView Editor;
EditorGlobals EditorState;

void ResetEditor() {
  Editor = EditorView{};
  EditorState = EditorGlobals{};
  EditorText.first = nullptr;
  ReleaseWriteBackReserve();
  ResetUndo();
  ResetTextRecovery();
}

bool IsWordCharacter(uint8_t ch) {
  if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
  switch (ch) {
    case 129:  // ü
    case 132:  // ä
    case 142:  // Ä
    case 148:  // ö
    case 153:  // Ö
    case 154:  // Ü
    case 225:  // ß
      return true;
    default:
      return false;
  }
}

bool IsNotEnterable(uint8_t ch) {
  return ch == 10 || ch == 13 || ch == 26;
}

namespace {

// Writes one cell of the text area: text row `row`, window column `col`.
void PutTextCell(int col, int row, uint8_t ch) {
  if (col < 1 || col > Editor.width) return;
  int x0 = WindMin & 0xFF;
  int y0 = WindMin >> 8;
  uint8_t attr = kTextAttr;
  if (ch < 32) {
    ch = static_cast<uint8_t>(ch + 64);
    attr = kControlAttr;
  }
  PokeCell(x0 + col, y0 + Editor.statusOffset + row, ch, attr);
}

// A key typed while a paste is being entered waits until the paste is in.
bool KeyWaiting() {
  return !EditorState.keyPushback.empty() || (KeyPressed() && !PasteAhead());
}

}  // namespace

void DrawLine(std::string_view text, int fromColumn, int row) {
  int lastVisible = Editor.hOffset + Editor.width;
  if (fromColumn > lastVisible)
    fromColumn = lastVisible;
  else if (fromColumn <= Editor.hOffset)
    fromColumn = Editor.hOffset + 1;
  for (int k = fromColumn; k <= lastVisible; ++k) {
    uint8_t ch = k <= static_cast<int>(text.size()) ? static_cast<uint8_t>(text[k - 1]) : ' ';
    PutTextCell(k - Editor.hOffset, row, ch);
  }
}

void DrawTextCell(int column, int row, uint8_t ch) {
  if (column <= Editor.hOffset || column > Editor.hOffset + Editor.width) return;
  PutTextCell(column - Editor.hOffset, row, ch);
}

bool DrawRows(EditorLine* firstLine, int fromRow) {
  EditorLine* line = firstLine;
  bool poll = EditorState.repeatKey != 0;
  for (int row = fromRow; row <= Editor.lastCursorRow + 1; ++row) {
    if (poll && KeyWaiting()) {
      Editor.key = ReadEditorKey();
      if (Editor.key == EditorState.repeatKey) return false;
      // Another key (typed ahead of a scroll) waits for its turn in front of
      // the keys still to come, and this redraw runs to its end.
      EditorState.keyPushback.insert(0, 1, static_cast<char>(Editor.key));
      poll = false;
    }
    if (line != nullptr) {
      DrawLine(LineString(line->text), Editor.hOffset + 1, row);
      line = line->next;
    } else {
      DrawLine({}, Editor.hOffset + 1, row);
    }
  }
  Editor.key = 0;
  return true;
}

EditorLine* TopLine() {
  EditorLine* line = Editor.current;
  for (int i = 1; i < Editor.position->row && line != nullptr && line->prev != nullptr; ++i)
    line = line->prev;
  return line;
}

void InitView() {
  EditPosition& pos = *Editor.position;
  Editor.hOffset = 0;
  LowVideo();
  Editor.statusOffset = Editor.statusLine ? 1 : 0;
  Editor.lastCursorRow = Editor.statusLine ? Editor.height - 2 : Editor.height - 1;
  Editor.statusNumbersWide = false;
  // A stored position may come from a damaged record: every field is brought
  // into the range the editor works in (the line to the text below).
  pos.column = std::clamp<int32_t>(pos.column, 1, kMaxEditColumn);
  pos.line = std::max<int32_t>(pos.line, 1);
  pos.row = std::clamp<int32_t>(pos.row, 1, std::max(Editor.lastCursorRow, 1));
  if (Editor.buffer->first == nullptr) {
    EditorLine* line = nullptr;
    InsertLineAfter(line, NewLineText({}));
    Editor.buffer->first = line;
    Editor.current = line;
    pos.column = pos.line = pos.row = 1;
    ClrScr();
  } else {
    if (pos.column >= Editor.width) Editor.hOffset = pos.column - Editor.width + 1;
    EditorLine* line = Editor.buffer->first;
    int32_t number = 1;
    while (number < pos.line && line->next != nullptr) {
      line = line->next;
      ++number;
    }
    pos.line = number;
    Editor.current = line;
    if (pos.line < pos.row) pos.row = pos.line;
    if (Editor.lastCursorRow < pos.row) pos.row = Editor.lastCursorRow;
    DrawRows(TopLine(), 1);
  }
  LoadLine();
  if (Editor.statusLine) DrawStatusLine();
}

static std::string_view ModeWord() {
  return EditorState.overwriteMode ? "\x9A"
                                     "berschreiben"
                                   : "Einf\x81gen";
}

void DrawStatusLine() {
  GotoXY(1, 1);
  HighVideo();
  CrtWrite("   Zeile      Spalte     ");
  CrtWrite(ModeWord());
  ClrEol();
  LowVideo();
  DrawWrapNote();
}

void DrawStatusNumbers() {
  const EditPosition& pos = *Editor.position;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%-5ld", static_cast<long>(pos.line));
  // A line number of more than five digits runs into the column's label;
  // the labels are drawn again once the number is shorter.
  const bool wide = length > 5;
  if (Editor.statusNumbersWide && !wide) DrawStatusLine();
  Editor.statusNumbersWide = wide;
  LowVideo();
  GotoXY(10, 1);
  CrtWrite(text);
  GotoXY(22, 1);
  std::snprintf(text, sizeof text, "%-3ld", static_cast<long>(pos.column));
  CrtWrite(text);
}

void ToggleInsertMode() {
  EditorState.overwriteMode = !EditorState.overwriteMode;
  if (!Editor.statusLine) return;
  GotoXY(26, 1);
  HighVideo();
  CrtWrite(ModeWord());
  ClrEol();
  LowVideo();
  DrawWrapNote();
}

void RestorePromptRow() {
  if (Editor.statusLine) {
    DrawStatusLine();
    return;
  }
  WriteBack();
  EditorLine* top = TopLine();
  DrawLine(top != nullptr ? LineString(top->text) : std::string_view{}, Editor.hOffset + 1, 1);
}

void WriteBack() {
  if (!WriteBackLine(Editor.lineBuffer, Editor.current)) WriteMemoryWarning();
}

void LoadLine() {
  Editor.lineBuffer =
      Editor.current != nullptr ? std::string(LineString(Editor.current->text)) : std::string();
}

bool RedrawAll() {
  return DrawRows(TopLine(), 1);
}

void RedrawLineFrom(int column) {
  DrawLine(Editor.lineBuffer, column, Editor.position->row);
}

void Bell() {
  CrtWrite("\x07");
}

void WriteMemoryWarning() {
  GotoXY(1, 1);
  CrtWrite("\x07SpeicherVoll!");
}

bool RoomForLineEdit() {
  if (HoldWriteBackReserve()) return true;
  WriteMemoryWarning();
  return false;
}

void BringViewToCursor(bool writeBack) {
  const EditPosition& pos = *Editor.position;
  if (pos.column > Editor.hOffset + Editor.width) {
    if (writeBack) WriteBack();
    Editor.hOffset = pos.column - Editor.width;
    RedrawAll();
  } else if (pos.column <= Editor.hOffset) {
    if (writeBack) WriteBack();
    Editor.hOffset = pos.column - 1;
    RedrawAll();
  }
  PlaceCursor();
}

void PlaceCursor() {
  const EditPosition& pos = *Editor.position;
  GotoXY(pos.column - Editor.hOffset, Editor.statusOffset + pos.row);
}
