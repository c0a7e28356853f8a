// Undo and redo of the built-in editor. Every command that changes the text
// becomes one step: the lines it replaced, the lines it put in their place
// and the cursor before and after. The step is found by comparing the text
// after the command with the text before it, kept as the list of its line
// texts (the editor frees no line text while a command runs, so an unchanged
// line is the same allocation before and after); so every command is
// covered, whatever it does. Lines that differ only in trailing blanks count
// as equal, as saving drops those blanks. Characters typed one after another
// into one line make one step per word.
//
// The history is counted against the heap budget. It leaves at least
// kUndoHeadroom bytes free, gives up its oldest steps whenever the text needs
// the memory, and forgets itself rather than let an edit fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zweig/editor/editor_buffer.h"

// Free heap the history leaves to the text.
constexpr std::size_t kUndoHeadroom = 16384;

// The state of the text: a new value after every change, an earlier one
// again when undo brings an earlier state back.
uint64_t EditStateId();
// True when the text differs from what was loaded or last saved (as far as
// the finished commands tell; see TextChangePending).
bool TextChanged();
// The state as it stands is what the file holds.
void MarkTextSaved();
// True while the running command may have changed the text without its step
// being recorded yet.
bool TextChangePending();

// A new text in the editor's buffer: no history. saved tells whether the
// text is what its file holds (false for work taken from a recovery file).
void StartUndoHistory(bool saved);

// RunEditor's calls: the run starts (after the view is set up), a command
// starts and ends (typed: the character that the command typed, 0 for any
// other command), the run ends (after the last write-back).
void UndoRunStarts();
void UndoCommandStarts();
void UndoCommandEnds(uint8_t typed);
void UndoRunEnds();

// Ctrl-Q U (Alt-Backspace) and Ctrl-Q W: the last step undone or the last
// undone step done again, with the text redrawn and the cursor where it
// stood. The bell when there is none.
void UndoLastStep();
void RedoLastStep();

// Bytes the history holds.
std::size_t UndoHistoryBytes();
std::size_t UndoStepCount();
std::size_t RedoStepCount();
// Gives up history, oldest steps first, until n bytes are free; true when
// they are.
bool ReclaimUndoMemory(std::size_t n);
// FreeLineText asks: true when the text is kept until the running command
// has ended.
bool KeepFreedLineText(LineText text);

// Start-up state (no history, nothing kept). For tests.
void ResetUndo();
