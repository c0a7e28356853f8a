// Cursor movement and editing commands of the editor. Each works on the one
// view of the editor they are given and its position; the key loop calls one function per key.
#pragma once

#include <cstdint>

#include "common/host/key_queue.h"

struct Editor;

// Column movements.
void CursorLeft(Editor& ed);   // Ctrl-S
void CursorRight(Editor& ed);  // Ctrl-D
void LineStart(Editor& ed);    // Ctrl-Q S
void LineEnd(Editor& ed);      // Ctrl-Q D
void TabRight(Editor& ed);     // Ctrl-I

// Word movements.
void WordRight(Editor& ed);  // Ctrl-F
void WordLeft(Editor& ed);   // Ctrl-A

// Line movements (write back first, load the new line at the end).
void LineDown(Editor& ed);      // Ctrl-X, repeats
void LineUp(Editor& ed);        // Ctrl-E, repeats
void ScrollDown(Editor& ed);    // Ctrl-W, repeats
void ScrollUp(Editor& ed);      // Ctrl-Z, repeats
void PageUp(Editor& ed);        // Ctrl-R, repeats
void PageDown(Editor& ed);      // Ctrl-C, repeats
void TextStart(Editor& ed);     // Ctrl-Q R
void TextEnd(Editor& ed);       // Ctrl-Q C
void WindowTop(Editor& ed);     // Ctrl-Q E
void WindowBottom(Editor& ed);  // Ctrl-Q X

// The cursor to text row textRow (from 1; beyond the last line: the last
// line; the row below the lowest cursor row moves the text up by one) and
// column (clamped to 1..255).
void MoveToCell(Editor& ed, int textRow, int column);
// The mouse in the editor's window: a click moves the cursor to the clicked
// cell of the text area (MoveToCell), a wheel step scrolls kWheelLines lines
// (as Ctrl-W or Ctrl-Z); the status row and anything outside the window's
// interior take nothing.
void EditorMouse(Editor& ed, const MouseEvent& mouse);

// Typing: codes 32-254, or a control character entered with Ctrl-P.
void TypeCharacter(Editor& ed, uint8_t ch);

// Deleting.
void DeleteCharacter(Editor& ed);    // Ctrl-G, Del
void DeleteLeft(Editor& ed);         // Ctrl-H, Backspace
void JoinNextLine(Editor& ed);       // the next line onto the end of the line buffer
void DeleteWord(Editor& ed);         // Ctrl-T
void DeleteToLineEnd(Editor& ed);    // Ctrl-Q Y (the caller checks commandsEnabled)
void DeleteCurrentLine(Editor& ed);  // Ctrl-Y, repeats

// Line breaks.
void SplitLine(Editor& ed);  // Ctrl-N, repeats
void NewLine(Editor& ed);    // Ctrl-M, Enter
// With the cursor at the end of a full line: the word being entered there
// (what follows the line's last blank, when a word stands before that blank)
// moves to a new line below, the cursor behind it, as a writer breaks a
// line; the blank stays at the line's end, where the write-back drops it.
// False when the line has no such blank or no room for the new line: then
// nothing changed.
bool BreakBeforeWord(Editor& ed);

// Ctrl-Q L (the caller checks commandsEnabled).
void UndoLine(Editor& ed);
