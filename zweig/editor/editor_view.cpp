/*
 * Shows the text of an EditorBuffer in a window and keeps cursor, sideways offset and status line
 * in step with it. AttachView binds buffer and position, and InitView derives the rest. The
 * cursor's line is then held in lineBuffer, which LoadLine fills and WriteBack returns to the
 * list. DrawRows shows the stored lines, so a changed line buffer has to be written back before a
 * full redraw, whereas RedrawLineFrom draws the buffer itself.
 */
#include "zweig/editor/editor_view.h"

#include <algorithm>
#include <cstdio>

#include "common/host/crt.h"
#include "common/host/video.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_recovery.h"
#include "zweig/editor/editor_undo.h"
#include "zweig/editor/editor_wrap.h"

void ResetEditor(Editor& ed) {
  ed.view = EditorView{};
  ed.settings = EditorSettings{};
  ed.text.first = nullptr;
  ReleaseWriteBackReserve(ed);
  ResetUndo(ed);
  ResetTextRecovery(ed);
}

// Other bytes above 127, accented letters such as é among them, do not count as part of a word.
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
void PutTextCell(Editor& ed, int col, int row, uint8_t ch) {
  if (col < 1 || col > ed.view.width) return;
  // WindMin holds the window's zero-based column in the low byte and its row in the high byte; col
  // and row count from 1. With 0x0205 and a status line, column 1 of row 1 lands on cell 6, 4.
  int x0 = WindMin & 0xFF;
  int y0 = WindMin >> 8;
  uint8_t attr = kTextAttr;
  // A control character appears as the character 64 places higher in its own attribute, code 1 as
  // A.
  if (ch < 32) {
    ch = static_cast<uint8_t>(ch + 64);
    attr = kControlAttr;
  }
  PokeCell(x0 + col, y0 + ed.view.statusOffset + row, ch, attr);
}

// A key typed while a paste is being entered waits until the paste is in.
bool KeyWaiting(Editor& ed) {
  return !ed.settings.keyPushback.empty() || (KeyPressed() && !PasteAhead());
}

}  // namespace

// With hOffset 10 and width 80 the columns 11 to 90 are visible, so fromColumn 5 becomes 11 and
// 200 becomes 90. Cells past the end of the text are filled with blanks, which wipes what stood
// there.
void DrawLine(Editor& ed, std::string_view text, int fromColumn, int row) {
  int lastVisible = ed.view.hOffset + ed.view.width;
  if (fromColumn > lastVisible)
    fromColumn = lastVisible;
  else if (fromColumn <= ed.view.hOffset)
    fromColumn = ed.view.hOffset + 1;
  for (int k = fromColumn; k <= lastVisible; ++k) {
    uint8_t ch = k <= static_cast<int>(text.size()) ? static_cast<uint8_t>(text[k - 1]) : ' ';
    PutTextCell(ed, k - ed.view.hOffset, row, ch);
  }
}

void DrawTextCell(Editor& ed, int column, int row, uint8_t ch) {
  if (column <= ed.view.hOffset || column > ed.view.hOffset + ed.view.width) return;
  PutTextCell(ed, column - ed.view.hOffset, row, ch);
}

// A waiting key equal to repeatKey breaks the redraw off: the result is false, the remaining rows
// keep their old content and the key stays in ed.view.key. A complete redraw leaves 0 there.
bool DrawRows(Editor& ed, EditorLine* firstLine, int fromRow) {
  EditorLine* line = firstLine;
  bool poll = ed.settings.repeatKey != 0;
  for (int row = fromRow; row <= ed.view.lastCursorRow + 1; ++row) {
    if (poll && KeyWaiting(ed)) {
      ed.view.key = ReadEditorKey(ed);
      if (ed.view.key == ed.settings.repeatKey) return false;
      // Another key (typed ahead of a scroll) waits for its turn in front of
      // the keys still to come, and this redraw runs to its end.
      ed.settings.keyPushback.insert(0, 1, static_cast<char>(ed.view.key));
      // Otherwise the key just put back would be read again at the next row.
      poll = false;
    }
    if (line != nullptr) {
      DrawLine(ed, LineString(line->text), ed.view.hOffset + 1, row);
      line = line->next;
    } else {
      DrawLine(ed, {}, ed.view.hOffset + 1, row);
    }
  }
  ed.view.key = 0;
  return true;
}

// Goes up row - 1 lines from the cursor's line, or fewer if the text begins sooner.
EditorLine* TopLine(Editor& ed) {
  EditorLine* line = ed.view.current;
  for (int i = 1; i < ed.view.position->row && line != nullptr && line->prev != nullptr; ++i)
    line = line->prev;
  return line;
}

// Stores the addresses of buffer and position, so both must outlive the view.
void AttachView(Editor& ed, EditorBuffer& buffer, EditPosition& position, int width, int height,
                bool statusLine) {
  ed.view.buffer = &buffer;
  ed.view.position = &position;
  ed.view.width = width;
  ed.view.height = height;
  ed.view.statusLine = statusLine;
  InitView(ed);
}

// Ends by reloading the line buffer, so changes in it must already be in the list when this is
// called.
void InitView(Editor& ed) {
  EditPosition& pos = *ed.view.position;
  ed.view.hOffset = 0;
  LowVideo();
  ed.view.statusOffset = ed.view.statusLine ? 1 : 0;
  // One text row stays visible below the lowest cursor row: height 25 with a status line gives 23,
  // and DrawRows fills text rows 1 to 24.
  ed.view.lastCursorRow = ed.view.statusLine ? ed.view.height - 2 : ed.view.height - 1;
  ed.view.statusNumbersWide = false;
  // A stored position may come from a damaged record: every field is brought
  // into the range the editor works in (the line to the text below).
  pos.column = std::clamp<int32_t>(pos.column, 1, kMaxEditColumn);
  pos.line = std::max<int32_t>(pos.line, 1);
  pos.row = std::clamp<int32_t>(pos.row, 1, std::max(ed.view.lastCursorRow, 1));
  if (ed.view.buffer->first == nullptr) {
    EditorLine* line = nullptr;
    InsertLineAfter(ed, line, NewLineText(ed, {}));
    ed.view.buffer->first = line;
    ed.view.current = line;
    pos.column = pos.line = pos.row = 1;
    ClrScr();
  } else {
    // Column 100 in a width of 80 gives offset 21, which puts the cursor at window column 79.
    if (pos.column >= ed.view.width) ed.view.hOffset = pos.column - ed.view.width + 1;
    EditorLine* line = ed.view.buffer->first;
    int32_t number = 1;
    while (number < pos.line && line->next != nullptr) {
      line = line->next;
      ++number;
    }
    // A line number beyond the end of the text becomes that of the last line.
    pos.line = number;
    ed.view.current = line;
    if (pos.line < pos.row) pos.row = pos.line;
    if (ed.view.lastCursorRow < pos.row) pos.row = ed.view.lastCursorRow;
    DrawRows(ed, TopLine(ed), 1);
  }
  LoadLine(ed);
  if (ed.view.statusLine) DrawStatusLine(ed);
}

// The escapes are Ü and ü in the code page that IsWordCharacter goes by. The first literal is
// split because the letters b and e after the escape would be read as more hex digits.
static std::string_view ModeWord(Editor& ed) {
  return ed.settings.overwriteMode ? "\x9A"
                                     "berschreiben"
                                   : "Einf\x81gen";
}

void DrawStatusLine(Editor& ed) {
  GotoXY(1, 1);
  HighVideo();
  CrtWrite("   Zeile      Spalte     ");
  CrtWrite(ModeWord(ed));
  ClrEol();
  LowVideo();
  DrawWrapNote(ed);
}

void DrawStatusNumbers(Editor& ed) {
  const EditPosition& pos = *ed.view.position;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%-5ld", static_cast<long>(pos.line));
  // A line number of more than five digits runs into the column's label;
  // the labels are drawn again once the number is shorter.
  const bool wide = length > 5;
  // The number starts in column 10 and "Spalte" in column 15, so a sixth digit overwrites its S.
  // The labels are redrawn before the numbers, as that clears the row.
  if (ed.view.statusNumbersWide && !wide) DrawStatusLine(ed);
  ed.view.statusNumbersWide = wide;
  LowVideo();
  GotoXY(10, 1);
  CrtWrite(text);
  GotoXY(22, 1);
  std::snprintf(text, sizeof text, "%-3ld", static_cast<long>(pos.column));
  CrtWrite(text);
}

void ToggleInsertMode(Editor& ed) {
  ed.settings.overwriteMode = !ed.settings.overwriteMode;
  if (!ed.view.statusLine) return;
  // The labels in DrawStatusLine take 25 characters, so the mode word starts here; both places
  // have to change together. ClrEol wipes the rest of the row, hence the new DrawWrapNote.
  GotoXY(26, 1);
  HighVideo();
  CrtWrite(ModeWord(ed));
  ClrEol();
  LowVideo();
  DrawWrapNote(ed);
}

void RestorePromptRow(Editor& ed) {
  if (ed.view.statusLine) {
    DrawStatusLine(ed);
    return;
  }
  // Without a status line the first text row has to be restored. It may be the cursor's line, so
  // the line buffer goes into the list before the row is drawn from there.
  WriteBack(ed);
  EditorLine* top = TopLine(ed);
  DrawLine(ed, top != nullptr ? LineString(top->text) : std::string_view{}, ed.view.hOffset + 1, 1);
}

void WriteBack(Editor& ed) {
  if (!WriteBackLine(ed, ed.view.lineBuffer, ed.view.current)) WriteMemoryWarning();
}

void LoadLine(Editor& ed) {
  ed.view.lineBuffer =
      ed.view.current != nullptr ? std::string(LineString(ed.view.current->text)) : std::string();
}

bool RedrawAll(Editor& ed) {
  return DrawRows(ed, TopLine(ed), 1);
}

void RedrawLineFrom(Editor& ed, int column) {
  DrawLine(ed, ed.view.lineBuffer, column, ed.view.position->row);
}

void Bell() {
  CrtWrite("\x07");
}

void WriteMemoryWarning() {
  // Covers the start of the first row, status line or text, until that row is drawn again.
  GotoXY(1, 1);
  CrtWrite("\x07SpeicherVoll!");
}

bool RoomForLineEdit(Editor& ed) {
  if (HoldWriteBackReserve(ed)) return true;
  WriteMemoryWarning();
  return false;
}

// Scrolls sideways only as far as needed: with width 80 and offset 0, column 81 gives offset 1 and
// the cursor stands in the last window column. writeBack may be false only if the list already
// holds the line buffer's text, or the redraw shows the old line.
void BringViewToCursor(Editor& ed, bool writeBack) {
  const EditPosition& pos = *ed.view.position;
  if (pos.column > ed.view.hOffset + ed.view.width) {
    if (writeBack) WriteBack(ed);
    ed.view.hOffset = pos.column - ed.view.width;
    RedrawAll(ed);
  } else if (pos.column <= ed.view.hOffset) {
    if (writeBack) WriteBack(ed);
    // Brings the cursor into the first window column; column 5 gives offset 4.
    ed.view.hOffset = pos.column - 1;
    RedrawAll(ed);
  }
  PlaceCursor(ed);
}

void PlaceCursor(Editor& ed) {
  const EditPosition& pos = *ed.view.position;
  GotoXY(pos.column - ed.view.hOffset, ed.view.statusOffset + pos.row);
}
