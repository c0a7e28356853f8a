#include "zweig/editor/editor_undo.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/heap.h"
#include "zweig/editor/editor_view.h"

namespace {

// One step, allocated from the heap budget with its lines behind it: first
// the lines it replaced, then the lines it put there, each as a line text
// (length byte, characters).
struct UndoRecord {
  int32_t start = 0;  // index (0-based) of the first line replaced
  int32_t beforeCount = 0;
  int32_t afterCount = 0;
  uint32_t beforeBytes = 0;
  uint32_t afterBytes = 0;
  EditPosition cursorBefore;
  EditPosition cursorAfter;
  uint64_t stateBefore = 0;
  uint64_t stateAfter = 0;
  bool typing = false;

  std::size_t Size() const { return sizeof(UndoRecord) + beforeBytes + afterBytes; }
  uint8_t* Before() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* After() { return Before() + beforeBytes; }
};

std::deque<UndoRecord*> undoSteps;   // oldest first
std::vector<UndoRecord*> redoSteps;  // the next one to redo last
std::size_t historyBytes = 0;

uint64_t state = 1;
uint64_t savedState = 1;
uint64_t lastState = 1;

// The text as the last finished command left it.
struct Shadow {
  bool valid = false;
  std::vector<LineText> texts;
  std::size_t current = 0;  // index of the cursor's line
  EditorLine* currentNode = nullptr;
  std::string lineBuffer;
  uint64_t generation = 0;
};
Shadow shadow;

bool running = false;        // a run of the editor keeps freed texts
std::vector<LineText> kept;  // texts freed since the last command ended
bool keptGivenUp = false;    // kept texts went back to the heap: the step is unknown
bool appliedStep = false;    // undo or redo rebuilt the text itself
EditPosition cursorAtStart;
bool typingGroupOpen = false;  // the last command typed a character
uint8_t lastTyped = 0;
uint64_t runEndDigest = 0;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void FreeRecord(UndoRecord* record) {
  historyBytes -= record->Size();
  HeapFree(record, record->Size());
}

bool DropOldest() {
  if (!undoSteps.empty()) {
    FreeRecord(undoSteps.front());
    undoSteps.pop_front();
    return true;
  }
  if (!redoSteps.empty()) {
    FreeRecord(redoSteps.front());
    redoSteps.erase(redoSteps.begin());
    return true;
  }
  return false;
}

void ClearRedo() {
  for (UndoRecord* record : redoSteps) FreeRecord(record);
  redoSteps.clear();
}

void ClearHistory() {
  ClearRedo();
  for (UndoRecord* record : undoSteps) FreeRecord(record);
  undoSteps.clear();
  typingGroupOpen = false;
}

void ReleaseKept() {
  for (LineText text : kept) FreeLineTextNow(text);
  kept.clear();
  keptGivenUp = false;
}

// The line texts of the text in order, and the index of the cursor's line.
void ReadText(std::vector<LineText>& texts, std::size_t& current) {
  texts.clear();
  current = 0;
  for (const EditorLine* line = Editor.buffer->first; line != nullptr; line = line->next) {
    if (line == Editor.current) current = texts.size();
    texts.push_back(line->text);
  }
}

// Takes the text as it stands as the state the next command starts from.
void Resync() {
  ReadText(shadow.texts, shadow.current);
  shadow.currentNode = Editor.current;
  shadow.lineBuffer = Editor.lineBuffer;
  shadow.generation = EditorTextGeneration;
  shadow.valid = true;
  ReleaseKept();
}

uint64_t Digest() {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  for (const EditorLine* line = Editor.buffer->first; line != nullptr; line = line->next) {
    for (char c : LineString(line->text)) mix(static_cast<uint8_t>(c));
    mix('\n');
  }
  return hash;
}

std::size_t LinesBytes(const std::vector<std::string_view>& lines) {
  std::size_t bytes = 0;
  for (std::string_view line : lines) bytes += 1 + line.size();
  return bytes;
}

uint8_t* PutLines(uint8_t* out, const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    *out++ = static_cast<uint8_t>(line.size());
    if (!line.empty()) std::memcpy(out, line.data(), line.size());
    out += line.size();
  }
  return out;
}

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
void Record(int32_t start, std::vector<std::string_view> before,
            const std::vector<std::string_view>& after, uint8_t typed) {
  ClearRedo();
  EditPosition cursorBefore = cursorAtStart;
  uint64_t stateBefore = state;
  std::string groupBefore;  // the lines of a typing step this one continues
  if (typed != 0 && typingGroupOpen && !undoSteps.empty() && before.size() == 1 &&
      after.size() == 1 && !(typed != ' ' && lastTyped == ' ')) {
    UndoRecord* top = undoSteps.back();
    if (top->typing && top->stateAfter == state && top->start == start && top->beforeCount == 1 &&
        top->afterCount == 1) {
      groupBefore.assign(reinterpret_cast<const char*>(top->Before() + 1), top->Before()[0]);
      cursorBefore = top->cursorBefore;
      stateBefore = top->stateBefore;
      FreeRecord(top);
      undoSteps.pop_back();
      before = {groupBefore};
    }
  }
  const std::size_t beforeBytes = LinesBytes(before);
  const std::size_t afterBytes = LinesBytes(after);
  const std::size_t size = sizeof(UndoRecord) + beforeBytes + afterBytes;
  state = ++lastState;
  while (LargestFreeBlock() < size + kUndoHeadroom && DropOldest()) {
  }
  void* block = LargestFreeBlock() >= size + kUndoHeadroom ? HeapAlloc(size) : nullptr;
  if (block == nullptr) {
    ClearHistory();
    return;
  }
  auto* record = new (block) UndoRecord;
  record->start = start;
  record->beforeCount = static_cast<int32_t>(before.size());
  record->afterCount = static_cast<int32_t>(after.size());
  record->beforeBytes = static_cast<uint32_t>(beforeBytes);
  record->afterBytes = static_cast<uint32_t>(afterBytes);
  record->cursorBefore = cursorBefore;
  record->cursorAfter = *Editor.position;
  record->stateBefore = stateBefore;
  record->stateAfter = state;
  record->typing = typed != 0;
  PutLines(PutLines(record->Before(), before), after);
  undoSteps.push_back(record);
  historyBytes += size;
}

// Replaces removeCount lines from index start by count lines, then puts the
// cursor at `cursor` and redraws. False, with nothing changed, when the heap
// has no room.
bool ReplaceLines(int32_t start, int32_t removeCount, const uint8_t* lines, int32_t count,
                  const EditPosition& cursor) {
  // The line buffer goes into its line first, so that the list alone is the
  // text.
  if (!WriteBackLine(Editor.lineBuffer, Editor.current)) return false;
  EditorLine* chain = nullptr;
  EditorLine* chainLast = nullptr;
  for (std::string_view text : GetLines(lines, count)) {
    LineText lineText = NewLineText(text);
    if (lineText == nullptr || !InsertLineAfter(chainLast, lineText)) {
      FreeLineText(lineText);
      if (chain != nullptr) FreeLines(chain);
      return false;
    }
    if (chain == nullptr) chain = chainLast;
  }
  EditorLine* before = nullptr;
  EditorLine* first = Editor.buffer->first;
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
  if (last != nullptr) {
    last->next = nullptr;
    first->prev = nullptr;
    FreeLines(first);
  }
  EditorLine* from = chain != nullptr ? chain : after;
  EditorLine* to = chain != nullptr ? chainLast : before;
  if (before != nullptr) {
    before->next = from;
  } else {
    Editor.buffer->first = from;
  }
  if (chain != nullptr) {
    chain->prev = before;
    chainLast->next = after;
  }
  if (after != nullptr) after->prev = to;
  Editor.current = nullptr;
  *Editor.position = cursor;
  InitView();
  return true;
}

}  // namespace

uint64_t EditStateId() {
  return state;
}

bool TextChanged() {
  return state != savedState;
}

void MarkTextSaved() {
  savedState = state;
}

bool TextChangePending() {
  if (!running || !shadow.valid) return false;
  return EditorTextGeneration != shadow.generation || Editor.current != shadow.currentNode ||
         TrimRight(Editor.lineBuffer) != TrimRight(shadow.lineBuffer);
}

void StartUndoHistory(bool saved) {
  ClearHistory();
  state = ++lastState;
  savedState = saved ? state : 0;
  shadow = Shadow{};
}

void UndoRunStarts() {
  const uint64_t digest = Digest();
  if (digest != runEndDigest) ClearHistory();
  running = true;
  typingGroupOpen = false;
  Resync();
}

void UndoCommandStarts() {
  cursorAtStart = *Editor.position;
}

void UndoCommandEnds(uint8_t typed) {
  if (!running) return;
  if (appliedStep || keptGivenUp || !shadow.valid) {
    if (keptGivenUp) {
      // Texts of the state before went back to the heap: what the command
      // changed cannot be told, and the steps before no longer fit.
      ClearHistory();
      state = ++lastState;
    }
    appliedStep = false;
    typingGroupOpen = false;
    Resync();
    return;
  }
  if (EditorTextGeneration == shadow.generation && Editor.current != shadow.currentNode) {
    // No line was made or freed: when both lines hold what their line
    // buffers held, only the cursor moved, and the list is the one kept.
    const auto index = static_cast<std::size_t>(Editor.position->line - 1);
    if (index < shadow.texts.size() && shadow.texts[index] == Editor.current->text &&
        TrimRight(shadow.lineBuffer) == TrimRight(LineString(shadow.currentNode->text)) &&
        TrimRight(Editor.lineBuffer) == TrimRight(LineString(Editor.current->text))) {
      shadow.current = index;
      shadow.currentNode = Editor.current;
      shadow.lineBuffer = Editor.lineBuffer;
      typingGroupOpen = false;
      return;
    }
  }
  if (EditorTextGeneration == shadow.generation && Editor.current == shadow.currentNode) {
    if (TrimRight(Editor.lineBuffer) != TrimRight(shadow.lineBuffer)) {
      Record(static_cast<int32_t>(shadow.current), {shadow.lineBuffer}, {Editor.lineBuffer}, typed);
    }
    shadow.lineBuffer = Editor.lineBuffer;
  } else {
    std::vector<LineText> texts;
    std::size_t current = 0;
    ReadText(texts, current);
    auto oldLine = [&](std::size_t i) {
      return i == shadow.current ? std::string_view(shadow.lineBuffer)
                                 : LineString(shadow.texts[i]);
    };
    auto newLine = [&](std::size_t j) {
      return j == current ? std::string_view(Editor.lineBuffer) : LineString(texts[j]);
    };
    auto same = [&](std::size_t i, std::size_t j) {
      if (i != shadow.current && j != current && shadow.texts[i] == texts[j]) return true;
      return TrimRight(oldLine(i)) == TrimRight(newLine(j));
    };
    const std::size_t n = shadow.texts.size();
    const std::size_t m = texts.size();
    std::size_t p = 0;
    while (p < n && p < m && same(p, p)) ++p;
    std::size_t s = 0;
    while (s < n - p && s < m - p && same(n - 1 - s, m - 1 - s)) ++s;
    if (p < n - s || p < m - s) {
      std::vector<std::string_view> before, after;
      for (std::size_t i = p; i < n - s; ++i) before.push_back(oldLine(i));
      for (std::size_t j = p; j < m - s; ++j) after.push_back(newLine(j));
      Record(static_cast<int32_t>(p), std::move(before), after, typed);
    }
    shadow.texts = std::move(texts);
    shadow.current = current;
    shadow.currentNode = Editor.current;
    shadow.lineBuffer = Editor.lineBuffer;
    shadow.generation = EditorTextGeneration;
  }
  ReleaseKept();
  typingGroupOpen = typed != 0;
  lastTyped = typed;
}

void UndoRunEnds() {
  UndoCommandEnds(0);
  running = false;
  ReleaseKept();
  runEndDigest = Digest();
}

void UndoLastStep() {
  if (undoSteps.empty()) {
    Bell();
    return;
  }
  // The step leaves the history while it is applied, so that the room the
  // new lines need is never taken from it.
  UndoRecord* step = undoSteps.back();
  undoSteps.pop_back();
  historyBytes -= step->Size();
  const bool done = ReplaceLines(step->start, step->afterCount, step->Before(), step->beforeCount,
                                 step->cursorBefore);
  historyBytes += step->Size();
  if (!done) {
    undoSteps.push_back(step);
    WriteMemoryWarning();
    return;
  }
  redoSteps.push_back(step);
  state = step->stateBefore;
  appliedStep = true;
}

void RedoLastStep() {
  if (redoSteps.empty()) {
    Bell();
    return;
  }
  UndoRecord* step = redoSteps.back();
  redoSteps.pop_back();
  historyBytes -= step->Size();
  const bool done = ReplaceLines(step->start, step->beforeCount, step->After(), step->afterCount,
                                 step->cursorAfter);
  historyBytes += step->Size();
  if (!done) {
    redoSteps.push_back(step);
    WriteMemoryWarning();
    return;
  }
  undoSteps.push_back(step);
  state = step->stateAfter;
  appliedStep = true;
}

std::size_t UndoHistoryBytes() {
  return historyBytes;
}

std::size_t UndoStepCount() {
  return undoSteps.size();
}

std::size_t RedoStepCount() {
  return redoSteps.size();
}

bool ReclaimUndoMemory(std::size_t n) {
  while (LargestFreeBlock() < n && DropOldest()) {
  }
  if (LargestFreeBlock() < n && !kept.empty()) {
    for (LineText text : kept) FreeLineTextNow(text);
    kept.clear();
    keptGivenUp = true;
  }
  return LargestFreeBlock() >= n;
}

bool KeepFreedLineText(LineText text) {
  if (!running || keptGivenUp) return false;
  kept.push_back(text);
  return true;
}

void ResetUndo() {
  ClearHistory();
  for (LineText text : kept) FreeLineTextNow(text);
  kept.clear();
  keptGivenUp = false;
  shadow = Shadow{};
  running = false;
  appliedStep = false;
  state = savedState = lastState = 1;
  runEndDigest = 0;
}
