// Block commands of the built-in editor (the Ctrl-K keys): the user marks a
// block for one command only (begin, end, and for copy and move a target),
// then the block is deleted, copied, moved or written to a file; Ctrl-K R
// reads a whole file into the text at the cursor. All of them work on the
// editor they are given (its view and settings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Editor;

struct EditorLine;

// One mark placed by the user.
struct BlockMark {
  EditorLine* line = nullptr;  // the line on which the mark stands
  int32_t column = 0;          // the cursor column of the mark
  int32_t row = 0;             // the cursor row at the time of marking
  int32_t number = 0;          // the line number of line
};

// A block is valid when begin lies before end.
bool BlockIsValid(const BlockMark& begin, const BlockMark& end);

// Writes "  " + prompt + " <RETURN>" on the prompt row and lets the user move
// the cursor (movements only; typing does nothing) until Enter or Ctrl-U.
// cancelled is set when the last key was Ctrl-U.
BlockMark MarkPosition(Editor& ed, std::string_view prompt, bool& cancelled);

// Writes the line buffer back, disables find/replace/undo while marking, and
// places begin ("Blockanfang"), end ("Blockende") and, when withTarget, the
// target ("Neue Position"). Returns true when the user cancelled with Ctrl-U.
// After a marked target the cursor stands on it.
bool MarkBlock(Editor& ed, bool withTarget, BlockMark& begin, BlockMark& end, BlockMark& target);

// A new chain (first line without prev) holding a copy of the block from
// begin to end; middle lines are left out while the editor's free memory is
// at or below its reserve. nullptr when not even the first line could be
// allocated.
EditorLine* CopyBlock(Editor& ed, const BlockMark& begin, const BlockMark& end);

// Splices chain into the text at the cursor and takes it over (its first
// line, or its only line, is freed). The cursor stays where the inserted text
// begins.
void InsertChain(Editor& ed, EditorLine* chain);

// Reads a file name on the prompt row with the console's line input; keeps
// the first 40 characters. Redraws everything when the input wrapped.
std::string ReadFileName(Editor& ed);

// Ctrl-K Y: mark a block and delete it.
void RunDeleteBlock(Editor& ed);
// Ctrl-K C: mark a block and a target; insert a copy of the block there.
void RunCopyBlock(Editor& ed);
// Ctrl-K V: mark a block and a target; move the block there.
void RunMoveBlock(Editor& ed);
// Ctrl-K W: mark a block, ask "Datei zum Schreiben: " and write it there.
void RunWriteBlock(Editor& ed);
// Ctrl-K R: ask "Datei zum Lesen: " and insert that file at the cursor.
void RunReadFile(Editor& ed);
