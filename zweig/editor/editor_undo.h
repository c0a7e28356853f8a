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
#include <deque>
#include <string>
#include <vector>

#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_view.h"

struct Editor;

// One step of the history (its lines follow it in the same heap block).
struct UndoRecord;
// The text as the last finished command left it.
struct UndoShadow {
  bool valid = false;
  std::vector<LineText> texts;
  std::size_t current = 0;  // index of the cursor's line
  EditorLine* currentNode = nullptr;
  std::string lineBuffer;
  uint64_t generation = 0;
};
// The undo history of an editor.
struct UndoHistory {
  std::deque<UndoRecord*> undoSteps;   // oldest first
  std::vector<UndoRecord*> redoSteps;  // the next one to redo last
  std::size_t historyBytes = 0;
  uint64_t state = 1;
  uint64_t savedState = 1;
  uint64_t lastState = 1;
  UndoShadow shadow;
  bool running = false;        // a run of the editor keeps freed texts
  std::vector<LineText> kept;  // texts freed since the last command ended
  bool keptGivenUp = false;    // kept texts went back to the heap: the step is unknown
  bool appliedStep = false;    // undo or redo rebuilt the text itself
  EditPosition cursorAtStart;
  bool typingGroupOpen = false;  // the last command typed a character
  uint8_t lastTyped = 0;
  uint64_t runEndDigest = 0;
};

// Free heap the history leaves to the text.
constexpr std::size_t kUndoHeadroom = 16384;

// The state of the text: a new value after every change, an earlier one
// again when undo brings an earlier state back.
uint64_t EditStateId(Editor& ed);
// True when the text differs from what was loaded or last saved (as far as
// the finished commands tell; see TextChangePending).
bool TextChanged(Editor& ed);
// The state as it stands is what the file holds.
void MarkTextSaved(Editor& ed);
// True while the running command may have changed the text without its step
// being recorded yet.
bool TextChangePending(Editor& ed);

// A new text in the editor's buffer: no history. saved tells whether the
// text is what its file holds (false for work taken from a recovery file).
void StartUndoHistory(Editor& ed, bool saved);

// RunEditor's calls: the run starts (after the view is set up), a command
// starts and ends (typed: the character that the command typed, 0 for any
// other command), the run ends (after the last write-back).
void UndoRunStarts(Editor& ed);
void UndoCommandStarts(Editor& ed);
void UndoCommandEnds(Editor& ed, uint8_t typed);
void UndoRunEnds(Editor& ed);

// Ctrl-Q U (Alt-Backspace) and Ctrl-Q W: the last step undone or the last
// undone step done again, with the text redrawn and the cursor where it
// stood. The bell when there is none.
void UndoLastStep(Editor& ed);
void RedoLastStep(Editor& ed);

// Bytes the history holds.
std::size_t UndoHistoryBytes(Editor& ed);
std::size_t UndoStepCount(Editor& ed);
std::size_t RedoStepCount(Editor& ed);
// Gives up history, oldest steps first, until n bytes are free; true when
// they are.
bool ReclaimUndoMemory(Editor& ed, std::size_t n);
// FreeLineText asks: true when the text is kept until the running command
// has ended.
bool KeepFreedLineText(Editor& ed, LineText text);

// Start-up state (no history, nothing kept). For tests.
void ResetUndo(Editor& ed);
