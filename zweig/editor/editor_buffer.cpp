/*
 * Keeps the edited text as a linked list of lines on a budgeted heap and carries it between that
 * list and DOS text files. Line texts, nodes and the write-back reserve are requested through one
 * allocator, so undo history gives way before a request fails. A changed line gets its new text
 * before the old one is released, which leaves it intact on failure. Loading pulls bytes through a
 * small reader that ends alike at end of file and on a read error, then asks it which occurred.
 */
#include "zweig/editor/editor_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/ui/window.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_undo.h"

void* EditorHeapAlloc(Editor& ed, std::size_t n) {
  void* block = HeapAlloc(n);
  if (block == nullptr && ReclaimUndoMemory(ed, n)) block = HeapAlloc(n);
  return block;
}

LineText NewLineText(Editor& ed, std::string_view s) {
  // The cut must come before the length is stored in one byte. "abc" takes four bytes, the first
  // being 3; an empty text still takes one, so null can only mean failure.
  if (s.size() > static_cast<std::size_t>(kMaxLineLength)) s = s.substr(0, kMaxLineLength);
  auto* text = static_cast<uint8_t*>(EditorHeapAlloc(ed, s.size() + 1));
  if (text == nullptr) return nullptr;
  ++ed.textGeneration;
  text[0] = static_cast<uint8_t>(s.size());
  if (!s.empty()) std::memcpy(text + 1, s.data(), s.size());
  return text;
}

void FreeLineText(Editor& ed, LineText text) {
  if (text == nullptr) return;
  ++ed.textGeneration;
  // When the undo history keeps the text, it must not be released here as well; the count above
  // has moved either way.
  if (KeepFreedLineText(ed, text)) return;
  FreeLineTextNow(text);
}

void FreeLineTextNow(LineText text) {
  if (text == nullptr) return;
  // The size is worked out from the length byte, so that byte must still be the one set at
  // allocation.
  HeapFree(text, static_cast<std::size_t>(text[0]) + 1);
}

bool InsertLineAfter(Editor& ed, EditorLine*& ref, LineText text) {
  void* block = EditorHeapAlloc(ed, sizeof(EditorLine));
  if (block == nullptr) return false;
  ++ed.textGeneration;
  auto* line = new (block) EditorLine;
  line->text = text;
  if (ref != nullptr) {
    line->prev = ref;
    line->next = ref->next;
    if (ref->next != nullptr) ref->next->prev = line;
    ref->next = line;
  }
  // Moving ref on to the new line lets a caller append a whole chain by repeated calls with the
  // same variable.
  ref = line;
  return true;
}

// Does not unlink: the caller must have mended the neighbours' links, or read next, beforehand.
static void FreeNode(Editor& ed, EditorLine* line) {
  ++ed.textGeneration;
  FreeLineText(ed, line->text);
  line->~EditorLine();
  HeapFree(line, sizeof(EditorLine));
}

void DeleteLine(Editor& ed, EditorLine*& ref) {
  if (ref == nullptr) return;
  EditorLine* line = ref;
  if (line->prev != nullptr) line->prev->next = line->next;
  if (line->next != nullptr) line->next->prev = line->prev;
  FreeNode(ed, line);
  ref = nullptr;
}

void FreeLines(Editor& ed, EditorLine*& ref) {
  EditorLine* line = ref;
  if (line != nullptr && line->prev != nullptr) line->prev->next = nullptr;
  while (line != nullptr) {
    EditorLine* next = line->next;
    FreeNode(ed, line);
    line = next;
  }
  ref = nullptr;
}

void TrimLineBuffer(std::string& lineBuffer) {
  std::size_t end = lineBuffer.size();
  while (end > 0 && lineBuffer[end - 1] == ' ') --end;
  lineBuffer.resize(end);
}

void PadLineBuffer(std::string& lineBuffer, int column) {
  // Columns count from 1: for column 5, "ab" grows to four characters, so an insertion at index 4
  // is within the string.
  if (column - 1 > static_cast<int>(lineBuffer.size())) lineBuffer.resize(column - 1, ' ');
}

namespace {

constexpr std::size_t kWriteBackReserveBytes = kMaxLineLength + 1;

}  // namespace

bool HoldWriteBackReserve(Editor& ed) {
  if (ed.writeBackReserve == nullptr)
    ed.writeBackReserve = EditorHeapAlloc(ed, kWriteBackReserveBytes);
  return ed.writeBackReserve != nullptr;
}

void ReleaseWriteBackReserve(Editor& ed) {
  HeapFree(ed.writeBackReserve, kWriteBackReserveBytes);
  ed.writeBackReserve = nullptr;
}

bool WriteBackLine(Editor& ed, std::string& lineBuffer, EditorLine* line) {
  TrimLineBuffer(lineBuffer);
  if (line == nullptr) return true;
  // An unchanged line returns before any allocation, so textGeneration does not move.
  if (line->text != nullptr && LineString(line->text) == lineBuffer) return true;
  LineText text = NewLineText(ed, lineBuffer);
  const bool usedReserve = text == nullptr && ed.writeBackReserve != nullptr;
  if (usedReserve) {
    // The held-back bytes are at least one longest line text.
    ReleaseWriteBackReserve(ed);
    text = NewLineText(ed, lineBuffer);
  }
  if (text == nullptr) return false;
  FreeLineText(ed, line->text);
  line->text = text;
  // Taken again only after the old text was given up, whose bytes may help. A failure here is
  // tolerated, since the line is already stored.
  if (usedReserve) HoldWriteBackReserve(ed);
  return true;
}

int EditorFreeMemory(Editor& ed) {
  return static_cast<int>(std::min<std::size_t>(LargestFreeBlock() + UndoHistoryBytes(ed), 32767));
}

namespace {

long ReadPiece(std::FILE* file, char* buffer, std::size_t size) {
  const std::size_t n = std::fread(buffer, 1, size, file);
  // Bytes read before an error are delivered first; the stream's error flag stays set, so a later
  // call that gets nothing returns -1.
  if (n > 0) return static_cast<long>(n);
  return std::ferror(file) != 0 ? -1 : 0;
}

TextFileReader textFileReader = ReadPiece;

// Bytes of a DOS text file, read in pieces of a fixed size: Ctrl-Z and the
// physical end both end it; a read error ends it as well and is remembered.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* f) : file_(f) {}
  int Peek() {
    if (pos_ == len_ && !ended_) Fill();
    // The cast keeps byte 0xFF at 255, distinct from EOF.
    return pos_ < len_ ? static_cast<unsigned char>(piece_[pos_]) : EOF;
  }
  void Skip() {
    if (pos_ < len_) ++pos_;
  }
  bool AtEnd() { return Peek() == EOF; }
  bool AtLineEnd() {
    int c = Peek();
    return c == '\r' || c == '\n';
  }
  // Skips one line end: CR LF, CR or LF.
  void SkipLineEnd() {
    int c = Peek();
    if (c == '\r') {
      Skip();
      // Peek loads the next piece if needed, so a CR ending one piece and an LF starting the next
      // still count as one line end.
      if (Peek() == '\n') Skip();
    } else if (c == '\n') {
      Skip();
    }
  }
  bool Failed() const { return failed_; }

 private:
  void Fill() {
    pos_ = len_ = 0;
    const long n = textFileReader(file_, piece_, sizeof piece_);
    if (n <= 0) {
      failed_ = n < 0;
      ended_ = true;
      return;
    }
    len_ = static_cast<std::size_t>(n);
    // Ctrl-Z ends the file wherever it stands.
    if (const void* eof = std::memchr(piece_, 26, len_)) {
      // Bytes before the Ctrl-Z are still delivered; ended_ prevents another read after them.
      len_ = static_cast<std::size_t>(static_cast<const char*>(eof) - piece_);
      ended_ = true;
    }
  }

  std::FILE* file_;
  char piece_[4096];
  std::size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace

void SetTextFileReaderForTests(TextFileReader reader) {
  textFileReader = reader != nullptr ? reader : ReadPiece;
}

TextLoad LoadTextFile(Editor& ed, std::string_view path, EditorLine*& first) {
  first = nullptr;
  std::FILE* f = OpenFileRead(path);
  if (f == nullptr) return TextLoad::kReadError;
  ByteReader in(f);
  EditorLine* last = nullptr;
  bool firstLine = true;
  std::string text;
  TextLoad result = TextLoad::kComplete;
  while (!in.AtEnd()) {
    if (EditorFreeMemory(ed) < kEditorMemoryReserve) {
      result = TextLoad::kOutOfMemory;
      break;
    }
    // The line end is skipped only when the next line starts, so "a", CR, LF yields "a" and an
    // empty line, and saving restores the final CR LF. A line of 300 characters becomes 255 and
    // 45, with nothing skipped between them.
    if (!firstLine && in.AtLineEnd()) in.SkipLineEnd();
    firstLine = false;
    text.clear();
    while (static_cast<int>(text.size()) < kMaxLineLength && !in.AtEnd() && !in.AtLineEnd()) {
      text += static_cast<char>(in.Peek());
      in.Skip();
    }
    LineText lineText = NewLineText(ed, text);
    if (lineText == nullptr) {
      result = TextLoad::kOutOfMemory;
      break;
    }
    if (!InsertLineAfter(ed, last, lineText)) {
      FreeLineText(ed, lineText);
      result = TextLoad::kOutOfMemory;
      break;
    }
    if (first == nullptr) first = last;
  }
  // A read error looks like the end of the file to the loop above; only here are they told apart.
  // Running out of memory takes precedence.
  if (result == TextLoad::kComplete && in.Failed()) result = TextLoad::kReadError;
  std::fclose(f);
  return result;
}

bool SaveTextFile(std::string_view path, const EditorBuffer& buffer) {
  // The text goes to a scratch file beside the old one, which replaces it in
  // one step only when everything was written: a full disk leaves the old
  // text as it was, a linked text stays a link, a read-only one is refused.
  FileReplacement file;
  bool failed = !file.Begin(path);
  if (!failed && buffer.first != nullptr) {
    const EditorLine* line = buffer.first;
    for (; line->next != nullptr && !failed; line = line->next) {
      if (!file.Write(LineString(line->text)) || !file.Write("\r\n")) failed = true;
    }
    if (!failed && !file.Write(LineString(line->text))) failed = true;
  }
  if (!failed && !file.Commit()) failed = true;
  // Must follow the commit: the stamp then describes the new file, and the next save does not take
  // this one for another program's change.
  if (!failed) RememberStamp(path);
  if (failed) {
    WindowHandle w = OpenWindow(0, 0, 74, 3, 112, "\xCD");
    if (w != nullptr) {
      ClrScr();
      CrtWrite(" Text konnte nicht korrekt abgespeichert werden (Platte/Diskette voll?)");
      WaitKey();
      CloseWindow(w);
    }
  }
  return !failed;
}
