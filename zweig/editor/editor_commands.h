// Cursor movement and editing commands of the editor. Each works on the one
// view (Editor) and its position; the key loop calls one function per key.
#pragma once

#include <cstdint>

#include "common/host/key_queue.h"

// Column movements.
void CursorLeft();   // Ctrl-S
void CursorRight();  // Ctrl-D
void LineStart();    // Ctrl-Q S
void LineEnd();      // Ctrl-Q D
void TabRight();     // Ctrl-I

// Word movements.
void WordRight();  // Ctrl-F
void WordLeft();   // Ctrl-A

// Line movements (write back first, load the new line at the end).
void LineDown();      // Ctrl-X, repeats
void LineUp();        // Ctrl-E, repeats
void ScrollDown();    // Ctrl-W, repeats
void ScrollUp();      // Ctrl-Z, repeats
void PageUp();        // Ctrl-R, repeats
void PageDown();      // Ctrl-C, repeats
void TextStart();     // Ctrl-Q R
void TextEnd();       // Ctrl-Q C
void WindowTop();     // Ctrl-Q E
void WindowBottom();  // Ctrl-Q X

// The cursor to text row textRow (from 1; beyond the last line: the last
// line; the row below the lowest cursor row moves the text up by one) and
// column (clamped to 1..255).
void MoveToCell(int textRow, int column);
// The mouse in the editor's window: a click moves the cursor to the clicked
// cell of the text area (MoveToCell), a wheel step scrolls kWheelLines lines
// (as Ctrl-W or Ctrl-Z); the status row and anything outside the window's
// interior take nothing.
void EditorMouse(const MouseEvent& mouse);

// Typing: codes 32-254, or a control character entered with Ctrl-P.
void TypeCharacter(uint8_t ch);

// Deleting.
void DeleteCharacter();    // Ctrl-G, Del
void DeleteLeft();         // Ctrl-H, Backspace
void JoinNextLine();       // the next line onto the end of the line buffer
void DeleteWord();         // Ctrl-T
void DeleteToLineEnd();    // Ctrl-Q Y (the caller checks commandsEnabled)
void DeleteCurrentLine();  // Ctrl-Y, repeats

// Line breaks.
void SplitLine();  // Ctrl-N, repeats
void NewLine();    // Ctrl-M, Enter
// With the cursor at the end of a full line: the word being entered there
// (what follows the line's last blank, when a word stands before that blank)
// moves to a new line below, the cursor behind it, as a writer breaks a
// line; the blank stays at the line's end, where the write-back drops it.
// False when the line has no such blank or no room for the new line: then
// nothing changed.
bool BreakBeforeWord();

// Ctrl-Q L (the caller checks commandsEnabled).
void UndoLine();
