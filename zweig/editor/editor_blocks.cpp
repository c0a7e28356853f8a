#include "zweig/editor/editor_blocks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/ui/window.h"
#include "zweig/editor/editor_buffer.h"
#include "zweig/editor/editor_commands.h"
#include "zweig/editor/editor_keys.h"
#include "zweig/editor/editor_view.h"

namespace {

constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyCancel = 21;  // Ctrl-U
constexpr std::size_t kFileNameLength = 40;

// Heap a splice may need at most: four new line texts and a line node. A move
// tests for it before it changes anything, so that it cannot stop half-way.
constexpr int kSpliceBytes = 4 * (kMaxLineLength + 1) + 2 * static_cast<int>(sizeof(EditorLine));

std::string_view TextOf(const EditorLine* line) {
  return LineString(line->text);
}

// s from 1-based column on (empty beyond its end).
std::string_view From(std::string_view s, int column) {
  std::size_t start = static_cast<std::size_t>(std::max(column, 1) - 1);
  return start >= s.size() ? std::string_view() : s.substr(start);
}

// The first n characters of s (all of it when it is shorter).
std::string_view FirstChars(std::string_view s, int n) {
  return s.substr(0, static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(s.size()))));
}

// The characters begin..end-1 of s (1-based).
std::string_view Between(std::string_view s, int begin, int end) {
  return FirstChars(From(s, begin), end - begin);
}

std::string CutLine(std::string s) {
  if (s.size() > static_cast<std::size_t>(kMaxLineLength)) s.resize(kMaxLineLength);
  return s;
}

// Gives line a new text; false (line unchanged) when it cannot be allocated.
bool ReplaceText(EditorLine* line, std::string_view s) {
  LineText text = NewLineText(s);
  if (text == nullptr) return false;
  FreeLineText(line->text);
  line->text = text;
  return true;
}

// Appends a line holding s behind ref; false (nothing allocated) when the
// heap has no room for it.
bool AppendLine(EditorLine*& ref, std::string_view s) {
  LineText text = NewLineText(s);
  if (text == nullptr) return false;
  if (!InsertLineAfter(ref, text)) {
    FreeLineText(text);
    return false;
  }
  return true;
}

void WritePrompt(std::string_view text) {
  GotoXY(1, 1);
  CrtWrite(text);
  ClrEol();
}

EditorLine* LastOf(EditorLine* chain) {
  while (chain->next != nullptr) chain = chain->next;
  return chain;
}

// Splices chain in at the cursor. False, with nothing changed and the chain
// still the caller's, when there is no room for the changed lines.
bool InsertChainChecked(EditorLine* chain) {
  if (!RoomForLineEdit()) return false;
  EditPosition& pos = *Editor.position;
  int column = pos.column;
  std::string& buffer = Editor.lineBuffer;
  if (chain->next == nullptr) {
    PadLineBuffer(buffer, column);
    buffer.insert(static_cast<std::size_t>(column - 1), TextOf(chain));
    buffer = CutLine(std::move(buffer));
    FreeLines(chain);
    RedrawLineFrom(column);
    return true;
  }
  EditorLine* last = LastOf(chain);
  PadLineBuffer(buffer, column);
  std::string tail(From(buffer, column));
  if (!tail.empty() && !ReplaceText(last, CutLine(std::string(TextOf(last)) + tail))) return false;
  EditorLine* current = Editor.current;
  EditorLine* second = chain->next;
  EditorLine* after = current->next;
  current->next = second;
  second->prev = current;
  last->next = after;
  if (after != nullptr) after->prev = last;
  buffer = CutLine(std::string(FirstChars(buffer, column - 1)) + std::string(TextOf(chain)));
  chain->next = nullptr;
  FreeLines(chain);
  if (EditorState.redrawAfterInsert) {
    WriteBack();
    DrawRows(current, pos.row);
  }
  return true;
}

// Inserts the chain. False when it could not be spliced in for lack of
// memory: the text stays as it was and the chain is freed.
bool InsertOrFree(EditorLine* chain) {
  if (chain == nullptr || InsertChainChecked(chain)) return true;
  FreeLines(chain);
  return false;
}

// A command that was refused for lack of memory: the warning stays on the
// prompt row until a key is pressed (the key is used up).
void ReportMemoryFull() {
  WriteMemoryWarning();
  ReadEditorKey();
}

// The message of a failed save, for a block file that could not be written
// whole.
void ShowBlockFileFailure() {
  WindowHandle w = OpenWindow(0, 0, 74, 3, 112, "\xCD");
  if (w == nullptr) return;
  ClrScr();
  CrtWrite(" Text konnte nicht korrekt abgespeichert werden (Platte/Diskette voll?)");
  WaitKey();
}

}  // namespace

bool BlockIsValid(const BlockMark& begin, const BlockMark& end) {
  return begin.number < end.number || (begin.number == end.number && begin.column < end.column);
}

BlockMark MarkPosition(std::string_view prompt, bool& cancelled) {
  GotoXY(1, 1);
  HighVideo();
  CrtWrite("  ");
  CrtWrite(prompt);
  CrtWrite(" <RETURN>");
  ClrEol();
  LowVideo();
  EditPosition& pos = *Editor.position;
  uint8_t key = 0;
  do {
    BringViewToCursor(false);
    PlaceCursor();
    bool pasted = false;
    MouseEvent mouse;
    key = ReadEditorKeyOrPaste(PasteUse::None, pasted, &mouse);
    if (mouse.kind != MouseEvent::None) EditorMouse(mouse);
    Editor.key = key;
    // The commands are off while a mark is placed: only the movements run.
    RunCommand(key);
  } while (key != kKeyEnter && key != kKeyCancel);
  cancelled = key == kKeyCancel;
  BlockMark mark;
  mark.line = Editor.current;
  mark.column = pos.column;
  mark.row = pos.row;
  mark.number = pos.line;
  return mark;
}

bool MarkBlock(bool withTarget, BlockMark& begin, BlockMark& end, BlockMark& target) {
  WriteBack();
  EditorState.commandsEnabled = false;
  bool cancelled = false;
  begin = MarkPosition("Blockanfang", cancelled);
  if (!cancelled) end = MarkPosition("Blockende", cancelled);
  if (!cancelled && withTarget) target = MarkPosition("Neue Position", cancelled);
  EditorState.commandsEnabled = true;
  return cancelled;
}

EditorLine* CopyBlock(const BlockMark& begin, const BlockMark& end) {
  EditorLine* first = nullptr;
  EditorLine* last = nullptr;
  std::string_view beginText = TextOf(begin.line);
  if (begin.line == end.line) {
    if (!AppendLine(last, Between(beginText, begin.column, end.column))) return nullptr;
    return last;
  }
  if (!AppendLine(last, From(beginText, begin.column))) return nullptr;
  first = last;
  for (EditorLine* line = begin.line->next; line != nullptr && line != end.line;
       line = line->next) {
    if (EditorFreeMemory() <= kEditorMemoryReserve) break;
    if (!AppendLine(last, TextOf(line))) break;
  }
  if (!AppendLine(last, FirstChars(TextOf(end.line), end.column - 1))) {
    FreeLines(first);
    return nullptr;
  }
  return first;
}

void InsertChain(EditorLine* chain) {
  if (!InsertOrFree(chain)) WriteMemoryWarning();
}

std::string ReadFileName() {
  std::string name = CrtReadLn();
  if (name.size() > kFileNameLength) name.resize(kFileNameLength);
  if (WhereY() != 2) RedrawAll();
  return name;
}

void RunDeleteBlock() {
  BlockMark begin, end, target;
  if (!MarkBlock(false, begin, end, target) && BlockIsValid(begin, end)) {
    EditPosition& pos = *Editor.position;
    if (begin.line == end.line) {
      if (!HoldWriteBackReserve()) {
        RestorePromptRow();
        WriteMemoryWarning();
        return;
      }
      std::string& buffer = Editor.lineBuffer;
      std::size_t from = static_cast<std::size_t>(begin.column - 1);
      if (from < buffer.size())
        buffer.erase(from, static_cast<std::size_t>(end.column - begin.column));
      pos.column = begin.column;
      RedrawLineFrom(pos.column);
    } else {
      std::string joined = CutLine(std::string(FirstChars(TextOf(begin.line), begin.column - 1)) +
                                   std::string(From(TextOf(end.line), end.column)));
      if (ReplaceText(begin.line, joined)) {
        EditorLine* removed = begin.line->next;
        EditorLine* after = end.line->next;
        begin.line->next = after;
        if (after != nullptr) after->prev = begin.line;
        end.line->next = nullptr;
        removed->prev = nullptr;
        FreeLines(removed);
        pos.line = begin.number;
        pos.column = begin.column;
        pos.row = begin.row;
        InitView();
      } else {
        RestorePromptRow();
        WriteMemoryWarning();
        return;
      }
    }
  }
  RestorePromptRow();
}

void RunCopyBlock() {
  BlockMark begin, end, target;
  bool refused = false;
  if (!MarkBlock(true, begin, end, target) && BlockIsValid(begin, end)) {
    EditorLine* chain = CopyBlock(begin, end);
    refused = chain == nullptr || !InsertOrFree(chain);
  }
  RestorePromptRow();
  if (refused) WriteMemoryWarning();
}

void RunMoveBlock() {
  BlockMark begin, end, target;
  if (MarkBlock(true, begin, end, target) || !BlockIsValid(begin, end) ||
      (begin.line != end.line && target.number >= begin.number && target.number <= end.number)) {
    RestorePromptRow();
    return;
  }
  // The room for the new texts, besides the bytes held for the write-back,
  // is made sure of before anything changes.
  if (!HoldWriteBackReserve() || EditorFreeMemory() < kSpliceBytes) {
    RestorePromptRow();
    WriteMemoryWarning();
    return;
  }
  EditPosition& pos = *Editor.position;
  std::string_view beginText = TextOf(begin.line);
  std::string_view endText = TextOf(end.line);
  LineText newBegin = NewLineText(CutLine(std::string(FirstChars(beginText, begin.column - 1)) +
                                          std::string(From(endText, end.column))));
  EditorLine* chain = nullptr;
  if (begin.line == end.line) {
    AppendLine(chain, Between(beginText, begin.column, end.column));
  } else {
    AppendLine(chain, From(beginText, begin.column));
  }
  LineText endCut =
      begin.line == end.line ? nullptr : NewLineText(FirstChars(endText, end.column - 1));
  if (newBegin == nullptr || chain == nullptr || (begin.line != end.line && endCut == nullptr)) {
    // Cannot happen after the test of free memory above; nothing has changed yet.
    FreeLineText(newBegin);
    FreeLineText(endCut);
    if (chain != nullptr) FreeLines(chain);
    RestorePromptRow();
    return;
  }
  EditorLine* after = end.line->next;
  if (begin.line != end.line) {
    FreeLineText(end.line->text);
    end.line->text = endCut;
    EditorLine* moved = begin.line->next;
    chain->next = moved;
    moved->prev = chain;
    end.line->next = nullptr;
  }
  FreeLineText(begin.line->text);
  begin.line->text = newBegin;
  begin.line->next = after;
  if (after != nullptr) after->prev = begin.line;

  if (begin.line == end.line && target.line == begin.line && pos.column > end.column)
    pos.column -= end.column - begin.column;
  LoadLine();
  EditorState.redrawAfterInsert = false;
  InsertOrFree(chain);
  EditorState.redrawAfterInsert = true;
  WriteBack();
  if (pos.line > end.number) {
    int d = end.number - begin.number;
    pos.line -= d;
    pos.row = pos.row > d ? pos.row - d : 1;
  }
  InitView();
}

void RunReadFile() {
  WriteBack();
  EditorLine* chain = nullptr;
  TextLoad load = TextLoad::kReadError;
  for (;;) {
    WritePrompt("Datei zum Lesen: ");
    const std::string name = ReadFileName();
    if (name.empty()) {
      RestorePromptRow();
      return;
    }
    if (!FileExists(name)) continue;
    load = LoadTextFile(name, chain);
    if (load != TextLoad::kReadError) break;
    // A file that cannot be read to its end is asked for again, as one that
    // cannot be opened.
    FreeLines(chain);
  }
  if (load == TextLoad::kOutOfMemory) {
    // Only the file's beginning would fit: none of it goes into the text,
    // which stays as it was (and can be saved as ever).
    FreeLines(chain);
    ReportMemoryFull();
    RestorePromptRow();
    return;
  }
  const bool inserted = InsertOrFree(chain);
  RestorePromptRow();
  if (!inserted) WriteMemoryWarning();
}

void RunWriteBlock() {
  BlockMark begin, end, target;
  if (!MarkBlock(false, begin, end, target) && BlockIsValid(begin, end)) {
    WritePrompt("Datei zum Schreiben: ");
    std::string name = ReadFileName();
    TextWriter out;
    if (!name.empty() && out.Create(name)) {
      if (begin.line == end.line) {
        out.Write(Between(TextOf(begin.line), begin.column, end.column));
      } else {
        out.WriteLine(From(TextOf(begin.line), begin.column));
        for (EditorLine* line = begin.line->next; line != end.line; line = line->next)
          out.WriteLine(TextOf(line));
        out.Write(FirstChars(TextOf(end.line), end.column - 1));
      }
      // A block file cut short (a full disk) is reported and not kept: an
      // old file of the name stays as it was. The text is unchanged.
      if (!out.Close()) ShowBlockFileFailure();
    }
  }
  RestorePromptRow();
}
