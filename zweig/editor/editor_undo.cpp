/*
 * Builds the undo history by comparing the text before and after each command, and moves the text
 * along it in both directions. UndoRunStarts takes a shadow of the text, UndoCommandStarts notes
 * the cursor, and UndoCommandEnds compares text and shadow, hands a difference to Record and
 * renews the shadow. UndoLastStep and RedoLastStep put a record's lines back through ReplaceLines
 * and set appliedStep, so that the end of that command records nothing. Line texts freed meanwhile
 * wait in the kept list, since the shadow still points at them.
 */
#include "zweig/editor/editor_undo.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/heap.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_view.h"

// One step, allocated from the heap budget with its lines behind it: first
// the lines it replaced, then the lines it put there, each as a line text
// (length byte, characters).
struct UndoRecord {
  int32_t start = 0;  // index (0-based) of the first line replaced
  int32_t beforeCount = 0;
  int32_t afterCount = 0;
  // Counts the length bytes too, so two lines of 3 and 5 characters take 10. After() relies on it
  // to find the second group.
  uint32_t beforeBytes = 0;
  uint32_t afterBytes = 0;
  EditPosition cursorBefore;
  EditPosition cursorAfter;
  // Undo sets the editor's state to stateBefore, redo sets it to stateAfter. Record also checks
  // stateAfter before it extends a typing step.
  uint64_t stateBefore = 0;
  uint64_t stateAfter = 0;
  bool typing = false;

  std::size_t Size() const { return sizeof(UndoRecord) + beforeBytes + afterBytes; }
  uint8_t* Before() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* After() { return Before() + beforeBytes; }
};

namespace {

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void FreeRecord(Editor& ed, UndoRecord* record) {
  // Has to come before HeapFree, as Size() reads the record itself.
  ed.undo.historyBytes -= record->Size();
  HeapFree(record, record->Size());
}

// Gives up the step farthest from the present text: the oldest undo step or, with none left, the
// front of redoSteps, which would be redone last. The remaining steps still follow on from the
// text as it stands. False when both lists are empty, which ends the callers' loops.
bool DropOldest(Editor& ed) {
  if (!ed.undo.undoSteps.empty()) {
    FreeRecord(ed, ed.undo.undoSteps.front());
    ed.undo.undoSteps.pop_front();
    return true;
  }
  if (!ed.undo.redoSteps.empty()) {
    FreeRecord(ed, ed.undo.redoSteps.front());
    ed.undo.redoSteps.erase(ed.undo.redoSteps.begin());
    return true;
  }
  return false;
}

// Once the text has changed in a new way, the redo steps no longer fit it, so Record calls this
// first.
void ClearRedo(Editor& ed) {
  for (UndoRecord* record : ed.undo.redoSteps) FreeRecord(ed, record);
  ed.undo.redoSteps.clear();
}

void ClearHistory(Editor& ed) {
  ClearRedo(ed);
  for (UndoRecord* record : ed.undo.undoSteps) FreeRecord(ed, record);
  ed.undo.undoSteps.clear();
  ed.undo.typingGroupOpen = false;
}

// May run only when nothing reads the old shadow's texts any more. Clearing keptGivenUp lets
// KeepFreedLineText collect again.
void ReleaseKept(Editor& ed) {
  for (LineText text : ed.undo.kept) FreeLineTextNow(text);
  ed.undo.kept.clear();
  ed.undo.keptGivenUp = false;
}

// The line texts of the text in order, and the index of the cursor's line.
void ReadText(Editor& ed, std::vector<LineText>& texts, std::size_t& current) {
  texts.clear();
  current = 0;
  for (const EditorLine* line = ed.view.buffer->first; line != nullptr; line = line->next) {
    if (line == ed.view.current) current = texts.size();
    texts.push_back(line->text);
  }
}

// Takes the text as it stands as the ed.undo.state the next command starts from.
void Resync(Editor& ed) {
  ReadText(ed, ed.undo.shadow.texts, ed.undo.shadow.current);
  ed.undo.shadow.currentNode = ed.view.current;
  ed.undo.shadow.lineBuffer = ed.view.lineBuffer;
  ed.undo.shadow.generation = ed.textGeneration;
  ed.undo.shadow.valid = true;
  // Comes last, because the shadow could point at these texts until it was refilled above.
  ReleaseKept(ed);
}

// Reads the line list alone, so the line buffer has to be written back before the value stands for
// the whole text.
uint64_t Digest(Editor& ed) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (const EditorLine* line = ed.view.buffer->first; line != nullptr; line = line->next) {
    for (char c : LineString(line->text)) mix(static_cast<uint8_t>(c));
    // The line end counts as well; otherwise the lines "ab", "c" and "a", "bc" would give the same
    // value.
    mix('\n');
  }
  return hash;
}

std::size_t LinesBytes(const std::vector<std::string_view>& lines) {
  std::size_t bytes = 0;
  for (std::string_view line : lines) bytes += 1 + line.size();
  return bytes;
}

// The length goes into one byte, so a line may have at most 255 characters. Returns the place
// behind the last byte, where the next group can follow.
uint8_t* PutLines(uint8_t* out, const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    *out++ = static_cast<uint8_t>(line.size());
    if (!line.empty()) std::memcpy(out, line.data(), line.size());
    out += line.size();
  }
  return out;
}

// The views point into the block itself and are good only as long as the record lives.
std::vector<std::string_view> GetLines(const uint8_t* in, int32_t count) {
  std::vector<std::string_view> lines;
  for (int32_t i = 0; i < count; ++i) {
    lines.emplace_back(reinterpret_cast<const char*>(in + 1), in[0]);
    in += 1 + in[0];
  }
  return lines;
}

// Adds a step that replaced lines start.. (before) by after. A step that
// finds no room makes the whole history useless (the steps before it would
// no longer fit the text): it is forgotten then.
void Record(Editor& ed, int32_t start, std::vector<std::string_view> before,
            const std::vector<std::string_view>& after, uint8_t typed) {
  ClearRedo(ed);
  EditPosition cursorBefore = ed.undo.cursorAtStart;
  uint64_t stateBefore = ed.undo.state;
  std::string groupBefore;  // the lines of a typing step this one continues
  // A typed character joins the step before it when that step also came from typing and concerns
  // the same single line. A character other than a blank after a blank starts a new step: "ab cd"
  // becomes one step for "ab " and one for "cd".
  if (typed != 0 && ed.undo.typingGroupOpen && !ed.undo.undoSteps.empty() && before.size() == 1 &&
      after.size() == 1 && !(typed != ' ' && ed.undo.lastTyped == ' ')) {
    UndoRecord* top = ed.undo.undoSteps.back();
    if (top->typing && top->stateAfter == ed.undo.state && top->start == start &&
        top->beforeCount == 1 && top->afterCount == 1) {
      // Copied, because the record that holds this line is freed before the merged one is built.
      groupBefore.assign(reinterpret_cast<const char*>(top->Before() + 1), top->Before()[0]);
      cursorBefore = top->cursorBefore;
      stateBefore = top->stateBefore;
      FreeRecord(ed, top);
      ed.undo.undoSteps.pop_back();
      before = {groupBefore};
    }
  }
  const std::size_t beforeBytes = LinesBytes(before);
  const std::size_t afterBytes = LinesBytes(after);
  const std::size_t size = sizeof(UndoRecord) + beforeBytes + afterBytes;
  // Counted on from lastState, not from state, so that an undone id is not given to another text:
  // after undo from 5 to 3 the next change becomes 6. The id moves on even if no step can be
  // stored, which keeps TextChanged true.
  ed.undo.state = ++ed.undo.lastState;
  // Old steps make way until one free block has room for the step and the headroom; a step of 200
  // bytes asks for 16584.
  while (LargestFreeBlock() < size + kUndoHeadroom && DropOldest(ed)) {
  }
  // Tested again, as the loop also ends when there is no step left to drop.
  void* block = LargestFreeBlock() >= size + kUndoHeadroom ? HeapAlloc(size) : nullptr;
  if (block == nullptr) {
    ClearHistory(ed);
    return;
  }
  auto* record = new (block) UndoRecord;
  record->start = start;
  record->beforeCount = static_cast<int32_t>(before.size());
  record->afterCount = static_cast<int32_t>(after.size());
  record->beforeBytes = static_cast<uint32_t>(beforeBytes);
  record->afterBytes = static_cast<uint32_t>(afterBytes);
  record->cursorBefore = cursorBefore;
  record->cursorAfter = *ed.view.position;
  record->stateBefore = stateBefore;
  record->stateAfter = ed.undo.state;
  record->typing = typed != 0;
  // The inner call returns the very place that After() computes, so the two groups lie back to
  // back.
  PutLines(PutLines(record->Before(), before), after);
  ed.undo.undoSteps.push_back(record);
  ed.undo.historyBytes += size;
}

// Replaces removeCount lines from index start by count lines, then puts the
// cursor at `cursor` and redraws. False, with nothing changed, when the heap
// has no room.
bool ReplaceLines(Editor& ed, int32_t start, int32_t removeCount, const uint8_t* lines,
                  int32_t count, const EditPosition& cursor) {
  // The line buffer goes into its line first, so that the list alone is the
  // text.
  if (!WriteBackLine(ed, ed.view.lineBuffer, ed.view.current)) return false;
  // The new lines first form a chain of their own. If memory runs out halfway, that chain is freed
  // and the text's list has not been touched.
  EditorLine* chain = nullptr;
  EditorLine* chainLast = nullptr;
  for (std::string_view text : GetLines(lines, count)) {
    LineText lineText = NewLineText(ed, text);
    if (lineText == nullptr || !InsertLineAfter(ed, chainLast, lineText)) {
      FreeLineText(ed, lineText);
      if (chain != nullptr) FreeLines(ed, chain);
      return false;
    }
    if (chain == nullptr) chain = chainLast;
  }
  // Stays null when the replacement begins at the first line; the buffer's first pointer is then
  // changed instead of a next pointer.
  EditorLine* before = nullptr;
  EditorLine* first = ed.view.buffer->first;
  for (int32_t i = 0; i < start && first != nullptr; ++i) {
    before = first;
    first = first->next;
  }
  EditorLine* after = first;
  EditorLine* last = nullptr;
  for (int32_t i = 0; i < removeCount && after != nullptr; ++i) {
    last = after;
    after = after->next;
  }
  // Cut off at both ends, so that the chain handed to FreeLines no longer leads to lines that
  // stay.
  if (last != nullptr) {
    last->next = nullptr;
    first->prev = nullptr;
    FreeLines(ed, first);
  }
  // With no new lines the neighbours are joined directly: from is then the line after the gap and
  // to the line before it.
  EditorLine* from = chain != nullptr ? chain : after;
  EditorLine* to = chain != nullptr ? chainLast : before;
  if (before != nullptr) {
    before->next = from;
  } else {
    ed.view.buffer->first = from;
  }
  if (chain != nullptr) {
    chain->prev = before;
    chainLast->next = after;
  }
  if (after != nullptr) after->prev = to;
  // The old current line may just have been freed. InitView finds the line again from the cursor
  // position, reloads the line buffer and gives an emptied list one empty line.
  ed.view.current = nullptr;
  *ed.view.position = cursor;
  InitView(ed);
  return true;
}

}  // namespace

uint64_t EditStateId(Editor& ed) {
  return ed.undo.state;
}

// Compares ids, not texts, so undoing back to the saved state makes the text count as unchanged
// again.
bool TextChanged(Editor& ed) {
  return ed.undo.state != ed.undo.savedState;
}

void MarkTextSaved(Editor& ed) {
  ed.undo.savedState = ed.undo.state;
}

// Leans towards true: a cursor on another line is enough, even when no line differs.
bool TextChangePending(Editor& ed) {
  if (!ed.undo.running || !ed.undo.shadow.valid) return false;
  return ed.textGeneration != ed.undo.shadow.generation ||
         ed.view.current != ed.undo.shadow.currentNode ||
         TrimRight(ed.view.lineBuffer) != TrimRight(ed.undo.shadow.lineBuffer);
}

void StartUndoHistory(Editor& ed, bool saved) {
  ClearHistory(ed);
  ed.undo.state = ++ed.undo.lastState;
  // The ids given out here start above 1, so 0 matches none of them and the text counts as changed
  // until MarkTextSaved.
  ed.undo.savedState = saved ? ed.undo.state : 0;
  ed.undo.shadow = UndoShadow{};
}

void UndoRunStarts(Editor& ed) {
  const uint64_t digest = Digest(ed);
  // A different digest means that the text changed between two runs, and the line indexes in the
  // steps would no longer fit it.
  if (digest != ed.undo.runEndDigest) ClearHistory(ed);
  ed.undo.running = true;
  ed.undo.typingGroupOpen = false;
  Resync(ed);
}

void UndoCommandStarts(Editor& ed) {
  // Noted now because the position may have moved by the time Record needs it.
  ed.undo.cursorAtStart = *ed.view.position;
}

void UndoCommandEnds(Editor& ed, uint8_t typed) {
  if (!ed.undo.running) return;
  // Nothing is compared in these cases. Undo and redo have already set the state, and without the
  // kept texts or a valid shadow there is no earlier text to compare with.
  if (ed.undo.appliedStep || ed.undo.keptGivenUp || !ed.undo.shadow.valid) {
    if (ed.undo.keptGivenUp) {
      // Texts of the ed.undo.state before went back to the heap: what the command
      // changed cannot be told, and the steps before no longer fit.
      ClearHistory(ed);
      ed.undo.state = ++ed.undo.lastState;
    }
    ed.undo.appliedStep = false;
    ed.undo.typingGroupOpen = false;
    Resync(ed);
    return;
  }
  if (ed.textGeneration == ed.undo.shadow.generation &&
      ed.view.current != ed.undo.shadow.currentNode) {
    // No line was made or freed: when both lines hold what their line
    // buffers held, only the cursor moved, and the list is the one ed.undo.kept.
    const auto index = static_cast<std::size_t>(ed.view.position->line - 1);
    if (index < ed.undo.shadow.texts.size() &&
        ed.undo.shadow.texts[index] == ed.view.current->text &&
        TrimRight(ed.undo.shadow.lineBuffer) ==
            TrimRight(LineString(ed.undo.shadow.currentNode->text)) &&
        TrimRight(ed.view.lineBuffer) == TrimRight(LineString(ed.view.current->text))) {
      ed.undo.shadow.current = index;
      ed.undo.shadow.currentNode = ed.view.current;
      ed.undo.shadow.lineBuffer = ed.view.lineBuffer;
      ed.undo.typingGroupOpen = false;
      return;
    }
  }
  // Same list and same line: only the line buffer can differ, so one line is compared and the text
  // is not walked.
  if (ed.textGeneration == ed.undo.shadow.generation &&
      ed.view.current == ed.undo.shadow.currentNode) {
    if (TrimRight(ed.view.lineBuffer) != TrimRight(ed.undo.shadow.lineBuffer)) {
      Record(ed, static_cast<int32_t>(ed.undo.shadow.current), {ed.undo.shadow.lineBuffer},
             {ed.view.lineBuffer}, typed);
    }
    ed.undo.shadow.lineBuffer = ed.view.lineBuffer;
  } else {
    std::vector<LineText> texts;
    std::size_t current = 0;
    ReadText(ed, texts, current);
    // The cursor's line is taken from the line buffer, as its text in the list may be older.
    auto oldLine = [&](std::size_t i) {
      return i == ed.undo.shadow.current ? std::string_view(ed.undo.shadow.lineBuffer)
                                         : LineString(ed.undo.shadow.texts[i]);
    };
    auto newLine = [&](std::size_t j) {
      return j == current ? std::string_view(ed.view.lineBuffer) : LineString(texts[j]);
    };
    // Equal pointers settle the matter without reading characters, except for a cursor line, whose
    // content is in its line buffer. This holds because freed texts are kept: their memory cannot
    // go to a new line meanwhile.
    auto same = [&](std::size_t i, std::size_t j) {
      if (i != ed.undo.shadow.current && j != current && ed.undo.shadow.texts[i] == texts[j])
        return true;
      return TrimRight(oldLine(i)) == TrimRight(newLine(j));
    };
    const std::size_t n = ed.undo.shadow.texts.size();
    const std::size_t m = texts.size();
    // Equal lines are counted off from the top, then from the bottom; what lies between is the
    // change. Splitting B turns A, B, C into A, B1, B2, C: n is 3, m is 4, p and s are 1, so one
    // line at index 1 gives way to two.
    std::size_t p = 0;
    while (p < n && p < m && same(p, p)) ++p;
    // Limited to what the first count left over, so no line is counted twice: from A, A to A, p is
    // 1 and s is 0, and the second line is the one removed.
    std::size_t s = 0;
    while (s < n - p && s < m - p && same(n - 1 - s, m - 1 - s)) ++s;
    if (p < n - s || p < m - s) {
      std::vector<std::string_view> before, after;
      for (std::size_t i = p; i < n - s; ++i) before.push_back(oldLine(i));
      for (std::size_t j = p; j < m - s; ++j) after.push_back(newLine(j));
      Record(ed, static_cast<int32_t>(p), std::move(before), after, typed);
    }
    // Must follow Record, whose before lines are views into the old shadow and its kept texts.
    ed.undo.shadow.texts = std::move(texts);
    ed.undo.shadow.current = current;
    ed.undo.shadow.currentNode = ed.view.current;
    ed.undo.shadow.lineBuffer = ed.view.lineBuffer;
    ed.undo.shadow.generation = ed.textGeneration;
  }
  ReleaseKept(ed);
  // A command that typed nothing closes the group, even if it only moved the cursor within the
  // line.
  ed.undo.typingGroupOpen = typed != 0;
  ed.undo.lastTyped = typed;
}

void UndoRunEnds(Editor& ed) {
  // Has to precede the clearing of running, since UndoCommandEnds returns at once outside a run.
  UndoCommandEnds(ed, 0);
  ed.undo.running = false;
  ReleaseKept(ed);
  ed.undo.runEndDigest = Digest(ed);
}

// Swaps the step's after lines for its before lines. When memory is short the step returns to its
// list and the state stays as it was.
void UndoLastStep(Editor& ed) {
  if (ed.undo.undoSteps.empty()) {
    Bell();
    return;
  }
  // The step leaves the history while it is applied, so that the room the
  // new lines need is never taken from it.
  UndoRecord* step = ed.undo.undoSteps.back();
  ed.undo.undoSteps.pop_back();
  // Keeps historyBytes equal to what the two lists hold while the step is in neither.
  ed.undo.historyBytes -= step->Size();
  const bool done = ReplaceLines(ed, step->start, step->afterCount, step->Before(),
                                 step->beforeCount, step->cursorBefore);
  ed.undo.historyBytes += step->Size();
  if (!done) {
    ed.undo.undoSteps.push_back(step);
    WriteMemoryWarning();
    return;
  }
  ed.undo.redoSteps.push_back(step);
  // An earlier id comes back here; if it is the saved one, TextChanged answers false.
  ed.undo.state = step->stateBefore;
  ed.undo.appliedStep = true;
}

// Mirror of UndoLastStep: the before lines give way to the after lines, and the step returns to
// the end of undoSteps.
void RedoLastStep(Editor& ed) {
  if (ed.undo.redoSteps.empty()) {
    Bell();
    return;
  }
  UndoRecord* step = ed.undo.redoSteps.back();
  ed.undo.redoSteps.pop_back();
  ed.undo.historyBytes -= step->Size();
  const bool done = ReplaceLines(ed, step->start, step->beforeCount, step->After(),
                                 step->afterCount, step->cursorAfter);
  ed.undo.historyBytes += step->Size();
  if (!done) {
    ed.undo.redoSteps.push_back(step);
    WriteMemoryWarning();
    return;
  }
  ed.undo.undoSteps.push_back(step);
  ed.undo.state = step->stateAfter;
  ed.undo.appliedStep = true;
}

std::size_t UndoHistoryBytes(Editor& ed) {
  return ed.undo.historyBytes;
}

std::size_t UndoStepCount(Editor& ed) {
  return ed.undo.undoSteps.size();
}

std::size_t RedoStepCount(Editor& ed) {
  return ed.undo.redoSteps.size();
}

// The history goes first. The kept texts follow only if that was not enough, because without them
// the running command's change cannot be told; keptGivenUp passes this on to UndoCommandEnds.
// Success means n bytes in one block, not in total.
bool ReclaimUndoMemory(Editor& ed, std::size_t n) {
  while (LargestFreeBlock() < n && DropOldest(ed)) {
  }
  if (LargestFreeBlock() < n && !ed.undo.kept.empty()) {
    for (LineText text : ed.undo.kept) FreeLineTextNow(text);
    ed.undo.kept.clear();
    ed.undo.keptGivenUp = true;
  }
  return LargestFreeBlock() >= n;
}

// False leaves the freeing to the caller. Once the kept texts were given up, keeping further ones
// would be of no use to the comparison.
bool KeepFreedLineText(Editor& ed, LineText text) {
  if (!ed.undo.running || ed.undo.keptGivenUp) return false;
  ed.undo.kept.push_back(text);
  return true;
}

void ResetUndo(Editor& ed) {
  ClearHistory(ed);
  for (LineText text : ed.undo.kept) FreeLineTextNow(text);
  ed.undo.kept.clear();
  ed.undo.keptGivenUp = false;
  ed.undo.shadow = UndoShadow{};
  ed.undo.running = false;
  ed.undo.appliedStep = false;
  ed.undo.state = ed.undo.savedState = ed.undo.lastState = 1;
  ed.undo.runEndDigest = 0;
}
