// The editor's view and its settings (the parts of the Editor object,
// editor.h, that the screen needs) and everything it puts on the screen besides prompts: text rows
// written straight into video memory, the status line, horizontal scrolling and the redraw that a
// repeated key may cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/key_queue.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/search_options.h"

struct Editor;

// The cursor position that outlives one run of the editor (kept per topic).
// Line numbers are not bounded by a record's 16-bit fields: a text may have
// more lines than those hold (whoever stores a position clamps it there).
struct EditPosition {
  int32_t column = 1;  // 1..256, may stand beyond the end of the line
  int32_t line = 1;    // 1-based line number of the current line
  int32_t row = 1;     // 1-based text row of the window showing it
};

// The furthest column the cursor reaches: one behind a longest line.
constexpr int kMaxEditColumn = kMaxLineLength + 1;

struct EditorView {
  EditPosition* position = nullptr;
  EditorBuffer* buffer = nullptr;
  int width = 78;          // text columns of the window
  int height = 21;         // rows of the window
  bool statusLine = true;  // window row 1 shows the status line
  int lastCursorRow = 19;  // height - 2 with a status line, height - 1 without
  int statusOffset = 1;    // text row r is window row r + statusOffset
  int hOffset = 0;         // text columns scrolled out at the left
  uint8_t key = 0;         // key being processed; left set by a cut-short redraw
  uint8_t presetSecondKey = 0;
  EditorLine* current = nullptr;
  std::string lineBuffer;          // working copy of current's text, at most 255
  bool statusNumbersWide = false;  // the line number ran into the labels
};

// What an editor keeps from one text to the next.
struct EditorSettings {
  bool overwriteMode = false;
  uint8_t repeatKey = 0;
  bool commandsEnabled = true;
  bool redrawAfterInsert = true;
  bool replaceDisplay = true;
  std::string searchText;   // at most 32
  std::string replaceText;  // at most 32
  std::string optionText;   // at most 32
  SearchOptions options;
  bool lastSearchWasReplace = false;
  std::string keyPushback;  // at most 80
  int wrapWidth = 0;        // the text width of word wrap; 0: the global one
};

// Start-up state of the editor: its view, settings, undo history and
// recovery copy, and its text buffer (its lines are forgotten, not freed;
// the bytes held for the write-back are released). For tests.
void ResetEditor(Editor& ed);

// Word characters: 0-9, A-Z, a-z and the CP437 umlauts and sharp s.
bool IsWordCharacter(uint8_t ch);
// 10, 13 and 26 cannot be entered with Ctrl-P.
bool IsNotEnterable(uint8_t ch);

// Attributes of text cells.
constexpr uint8_t kTextAttr = 7;
constexpr uint8_t kControlAttr = 4;

// Writes text row `row` from text column fromColumn to the window's right
// edge (clamped to the visible columns). Does not move the cursor.
void DrawLine(Editor& ed, std::string_view text, int fromColumn, int row);
// Writes the one cell of text column `column` in text row `row` when that
// column is visible.
void DrawTextCell(Editor& ed, int column, int row, uint8_t ch);
// Redraws text rows fromRow..lastCursorRow + 1 with firstLine and its
// successors. With repeatKey set, returns early when that key arrives
// (leaving it in the view's key); another key that arrives is put back to
// be read next. Otherwise sets the view's key to 0 at the end.
// True when all rows were drawn, false when cut short.
bool DrawRows(Editor& ed, EditorLine* firstLine, int fromRow);
// The line shown in text row 1.
EditorLine* TopLine(Editor& ed);
// Sets up the view from its position and buffer (and width, height,
// statusLine, which the caller sets first) and redraws everything.
void InitView(Editor& ed);
// Shows buffer at position in a text area of width x height (statusLine:
// with the status line on window row 1): sets the view to them, then
// InitView.
void AttachView(Editor& ed, EditorBuffer& buffer, EditPosition& position, int width, int height,
                bool statusLine);
void DrawStatusLine(Editor& ed);
void DrawStatusNumbers(Editor& ed);
void ToggleInsertMode(Editor& ed);
void RestorePromptRow(Editor& ed);

// Shared terms of the editing commands.
// WriteBackLine of the line buffer into current; the memory warning when it
// found no room (the line buffer keeps the text then).
void WriteBack(Editor& ed);
void LoadLine(Editor& ed);                    // lineBuffer := current's text
bool RedrawAll(Editor& ed);                   // DrawRows from row 1 with TopLine
void RedrawLineFrom(Editor& ed, int column);  // DrawLine of the line buffer in the cursor row
void Bell();                                  // character 7 to the screen
// The memory warning on the prompt row: the bell and "SpeicherVoll!".
void WriteMemoryWarning();
// Before a command changes the line buffer: true when the write-back of the
// change is sure to find room; otherwise the memory warning, and the command
// leaves the line as it is.
bool RoomForLineEdit(Editor& ed);
// Scrolls horizontally so that the cursor column is visible (writing the
// line back first when writeBack is set) and places the hardware cursor.
void BringViewToCursor(Editor& ed, bool writeBack);
void PlaceCursor(Editor& ed);

// The editor's key reader (editor_loop.cpp); DrawRows polls it.
uint8_t ReadEditorKey(Editor& ed);
// The same, and pasted text as far as `use` takes it (`pasted` tells);
// with `mouse` given, mouse events as well (the result is then 0 and the
// event in *mouse; otherwise mouse->kind is None).
uint8_t ReadEditorKeyOrPaste(Editor& ed, PasteUse use, bool& pasted, MouseEvent* mouse = nullptr);
