#include "zweig/editor/editor_blocks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/host/crt.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "common/ui/window.h"
#include "zweig/editor/editor.h"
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
bool ReplaceText(Editor& ed, EditorLine* line, std::string_view s) {
  LineText text = NewLineText(ed, s);
  if (text == nullptr) return false;
  FreeLineText(ed, line->text);
  line->text = text;
  return true;
}

// Appends a line holding s behind ref; false (nothing allocated) when the
// heap has no room for it.
bool AppendLine(Editor& ed, EditorLine*& ref, std::string_view s) {
  LineText text = NewLineText(ed, s);
  if (text == nullptr) return false;
  if (!InsertLineAfter(ed, ref, text)) {
    FreeLineText(ed, text);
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
bool InsertChainChecked(Editor& ed, EditorLine* chain) {
  if (!RoomForLineEdit(ed)) return false;
  EditPosition& pos = *ed.view.position;
  int column = pos.column;
  std::string& buffer = ed.view.lineBuffer;
  if (chain->next == nullptr) {
    PadLineBuffer(buffer, column);
    buffer.insert(static_cast<std::size_t>(column - 1), TextOf(chain));
    buffer = CutLine(std::move(buffer));
    FreeLines(ed, chain);
    RedrawLineFrom(ed, column);
    return true;
  }
  EditorLine* last = LastOf(chain);
  PadLineBuffer(buffer, column);
  std::string tail(From(buffer, column));
  if (!tail.empty() && !ReplaceText(ed, last, CutLine(std::string(TextOf(last)) + tail)))
    return false;
  EditorLine* current = ed.view.current;
  EditorLine* second = chain->next;
  EditorLine* after = current->next;
  current->next = second;
  second->prev = current;
  last->next = after;
  if (after != nullptr) after->prev = last;
  buffer = CutLine(std::string(FirstChars(buffer, column - 1)) + std::string(TextOf(chain)));
  chain->next = nullptr;
  FreeLines(ed, chain);
  if (ed.settings.redrawAfterInsert) {
    WriteBack(ed);
    DrawRows(ed, current, pos.row);
  }
  return true;
}

// Inserts the chain. False when it could not be spliced in for lack of
// memory: the text stays as it was and the chain is freed.
bool InsertOrFree(Editor& ed, EditorLine* chain) {
  if (chain == nullptr || InsertChainChecked(ed, chain)) return true;
  FreeLines(ed, chain);
  return false;
}

// A command that was refused for lack of memory: the warning stays on the
// prompt row until a key is pressed (the key is used up).
void ReportMemoryFull(Editor& ed) {
  WriteMemoryWarning();
  ReadEditorKey(ed);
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

BlockMark MarkPosition(Editor& ed, std::string_view prompt, bool& cancelled) {
  GotoXY(1, 1);
  HighVideo();
  CrtWrite("  ");
  CrtWrite(prompt);
  CrtWrite(" <RETURN>");
  ClrEol();
  LowVideo();
  EditPosition& pos = *ed.view.position;
  uint8_t key = 0;
  do {
    BringViewToCursor(ed, false);
    PlaceCursor(ed);
    bool pasted = false;
    MouseEvent mouse;
    key = ReadEditorKeyOrPaste(ed, PasteUse::None, pasted, &mouse);
    if (mouse.kind != MouseEvent::None) EditorMouse(ed, mouse);
    ed.view.key = key;
    // The commands are off while a mark is placed: only the movements run.
    RunCommand(ed, key);
  } while (key != kKeyEnter && key != kKeyCancel);
  cancelled = key == kKeyCancel;
  BlockMark mark;
  mark.line = ed.view.current;
  mark.column = pos.column;
  mark.row = pos.row;
  mark.number = pos.line;
  return mark;
}

bool MarkBlock(Editor& ed, bool withTarget, BlockMark& begin, BlockMark& end, BlockMark& target) {
  WriteBack(ed);
  ed.settings.commandsEnabled = false;
  bool cancelled = false;
  begin = MarkPosition(ed, "Blockanfang", cancelled);
  if (!cancelled) end = MarkPosition(ed, "Blockende", cancelled);
  if (!cancelled && withTarget) target = MarkPosition(ed, "Neue Position", cancelled);
  ed.settings.commandsEnabled = true;
  return cancelled;
}

EditorLine* CopyBlock(Editor& ed, const BlockMark& begin, const BlockMark& end) {
  EditorLine* first = nullptr;
  EditorLine* last = nullptr;
  std::string_view beginText = TextOf(begin.line);
  if (begin.line == end.line) {
    if (!AppendLine(ed, last, Between(beginText, begin.column, end.column))) return nullptr;
    return last;
  }
  if (!AppendLine(ed, last, From(beginText, begin.column))) return nullptr;
  first = last;
  for (EditorLine* line = begin.line->next; line != nullptr && line != end.line;
       line = line->next) {
    if (EditorFreeMemory(ed) <= kEditorMemoryReserve) break;
    if (!AppendLine(ed, last, TextOf(line))) break;
  }
  if (!AppendLine(ed, last, FirstChars(TextOf(end.line), end.column - 1))) {
    FreeLines(ed, first);
    return nullptr;
  }
  return first;
}

void InsertChain(Editor& ed, EditorLine* chain) {
  if (!InsertOrFree(ed, chain)) WriteMemoryWarning();
}

std::string ReadFileName(Editor& ed) {
  std::string name = CrtReadLn();
  if (name.size() > kFileNameLength) name.resize(kFileNameLength);
  if (WhereY() != 2) RedrawAll(ed);
  return name;
}

void RunDeleteBlock(Editor& ed) {
  BlockMark begin, end, target;
  if (!MarkBlock(ed, false, begin, end, target) && BlockIsValid(begin, end)) {
    EditPosition& pos = *ed.view.position;
    if (begin.line == end.line) {
      if (!HoldWriteBackReserve(ed)) {
        RestorePromptRow(ed);
        WriteMemoryWarning();
        return;
      }
      std::string& buffer = ed.view.lineBuffer;
      std::size_t from = static_cast<std::size_t>(begin.column - 1);
      if (from < buffer.size())
        buffer.erase(from, static_cast<std::size_t>(end.column - begin.column));
      pos.column = begin.column;
      RedrawLineFrom(ed, pos.column);
    } else {
      std::string joined = CutLine(std::string(FirstChars(TextOf(begin.line), begin.column - 1)) +
                                   std::string(From(TextOf(end.line), end.column)));
      if (ReplaceText(ed, begin.line, joined)) {
        EditorLine* removed = begin.line->next;
        EditorLine* after = end.line->next;
        begin.line->next = after;
        if (after != nullptr) after->prev = begin.line;
        end.line->next = nullptr;
        removed->prev = nullptr;
        FreeLines(ed, removed);
        pos.line = begin.number;
        pos.column = begin.column;
        pos.row = begin.row;
        InitView(ed);
      } else {
        RestorePromptRow(ed);
        WriteMemoryWarning();
        return;
      }
    }
  }
  RestorePromptRow(ed);
}

void RunCopyBlock(Editor& ed) {
  BlockMark begin, end, target;
  bool refused = false;
  if (!MarkBlock(ed, true, begin, end, target) && BlockIsValid(begin, end)) {
    EditorLine* chain = CopyBlock(ed, begin, end);
    refused = chain == nullptr || !InsertOrFree(ed, chain);
  }
  RestorePromptRow(ed);
  if (refused) WriteMemoryWarning();
}

void RunMoveBlock(Editor& ed) {
  BlockMark begin, end, target;
  if (MarkBlock(ed, true, begin, end, target) || !BlockIsValid(begin, end) ||
      (begin.line != end.line && target.number >= begin.number && target.number <= end.number)) {
    RestorePromptRow(ed);
    return;
  }
  // The room for the new texts, besides the bytes held for the write-back,
  // is made sure of before anything changes.
  if (!HoldWriteBackReserve(ed) || EditorFreeMemory(ed) < kSpliceBytes) {
    RestorePromptRow(ed);
    WriteMemoryWarning();
    return;
  }
  EditPosition& pos = *ed.view.position;
  std::string_view beginText = TextOf(begin.line);
  std::string_view endText = TextOf(end.line);
  LineText newBegin = NewLineText(ed, CutLine(std::string(FirstChars(beginText, begin.column - 1)) +
                                              std::string(From(endText, end.column))));
  EditorLine* chain = nullptr;
  if (begin.line == end.line) {
    AppendLine(ed, chain, Between(beginText, begin.column, end.column));
  } else {
    AppendLine(ed, chain, From(beginText, begin.column));
  }
  LineText endCut =
      begin.line == end.line ? nullptr : NewLineText(ed, FirstChars(endText, end.column - 1));
  if (newBegin == nullptr || chain == nullptr || (begin.line != end.line && endCut == nullptr)) {
    // Cannot happen after the test of free memory above; nothing has changed yet.
    FreeLineText(ed, newBegin);
    FreeLineText(ed, endCut);
    if (chain != nullptr) FreeLines(ed, chain);
    RestorePromptRow(ed);
    return;
  }
  EditorLine* after = end.line->next;
  if (begin.line != end.line) {
    FreeLineText(ed, end.line->text);
    end.line->text = endCut;
    EditorLine* moved = begin.line->next;
    chain->next = moved;
    moved->prev = chain;
    end.line->next = nullptr;
  }
  FreeLineText(ed, begin.line->text);
  begin.line->text = newBegin;
  begin.line->next = after;
  if (after != nullptr) after->prev = begin.line;

  if (begin.line == end.line && target.line == begin.line && pos.column > end.column)
    pos.column -= end.column - begin.column;
  LoadLine(ed);
  ed.settings.redrawAfterInsert = false;
  InsertOrFree(ed, chain);
  ed.settings.redrawAfterInsert = true;
  WriteBack(ed);
  if (pos.line > end.number) {
    int d = end.number - begin.number;
    pos.line -= d;
    pos.row = pos.row > d ? pos.row - d : 1;
  }
  InitView(ed);
}

void RunReadFile(Editor& ed) {
  WriteBack(ed);
  EditorLine* chain = nullptr;
  TextLoad load = TextLoad::kReadError;
  for (;;) {
    WritePrompt("Datei zum Lesen: ");
    const std::string name = ReadFileName(ed);
    if (name.empty()) {
      RestorePromptRow(ed);
      return;
    }
    if (!FileExists(name)) continue;
    load = LoadTextFile(ed, name, chain);
    if (load != TextLoad::kReadError) break;
    // A file that cannot be read to its end is asked for again, as one that
    // cannot be opened.
    FreeLines(ed, chain);
  }
  if (load == TextLoad::kOutOfMemory) {
    // Only the file's beginning would fit: none of it goes into the text,
    // which stays as it was (and can be saved as ever).
    FreeLines(ed, chain);
    ReportMemoryFull(ed);
    RestorePromptRow(ed);
    return;
  }
  const bool inserted = InsertOrFree(ed, chain);
  RestorePromptRow(ed);
  if (!inserted) WriteMemoryWarning();
}

void RunWriteBlock(Editor& ed) {
  BlockMark begin, end, target;
  if (!MarkBlock(ed, false, begin, end, target) && BlockIsValid(begin, end)) {
    WritePrompt("Datei zum Schreiben: ");
    std::string name = ReadFileName(ed);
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
  RestorePromptRow(ed);
}
