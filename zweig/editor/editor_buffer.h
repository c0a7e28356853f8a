// The editor's text: a doubly linked list of lines, each owning a
// length-prefixed byte string allocated in exactly length + 1 bytes from the
// heap budget. Reading and writing DOS text files into and from such a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct Editor;

// A line text: one length byte (0-255), then that many CP437 characters.
using LineText = uint8_t*;

struct EditorLine {
  LineText text = nullptr;  // never null while the line is in a list
  EditorLine* next = nullptr;
  EditorLine* prev = nullptr;
};

// The text being edited: its first line, null when it holds no lines.
struct EditorBuffer {
  EditorLine* first = nullptr;
};

// Bytes the editor keeps free: loading stops below it, block copies stop
// copying whole lines at or below it, and the memory warning shows below it.
constexpr int kEditorMemoryReserve = 10000;
// Longest line text and line buffer.
constexpr int kMaxLineLength = 255;

// The characters of a line text.
inline std::string_view LineString(const uint8_t* text) {
  if (text == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(text + 1), text[0]);
}
inline int LineLength(const uint8_t* text) {
  return text == nullptr ? 0 : text[0];
}

// Heap for the text: when the budget has no room, the undo history gives up
// its oldest steps first. nullptr when there is no room even then.
void* EditorHeapAlloc(Editor& ed, std::size_t n);

// Allocates length + 1 bytes and copies the string (cut at 255 characters).
// nullptr when the heap has no block of that size.
LineText NewLineText(Editor& ed, std::string_view s);
// Frees the length + 1 bytes of a line text; nullptr is ignored. While a
// command of the editor runs, the undo history keeps the text until the
// command has ended (it compares the text before and after).
void FreeLineText(Editor& ed, LineText text);
// Frees a line text at once.
void FreeLineTextNow(LineText text);

// Creates a line holding text, linked directly after ref (or alone when ref
// is null), and sets ref to the new line. False when the node cannot be
// allocated: then nothing changes and the caller still owns text.
bool InsertLineAfter(Editor& ed, EditorLine*& ref, LineText text);
// Frees the line and its text, links its neighbours to each other, sets ref
// to null. A buffer head pointing at the line is the caller's to update.
void DeleteLine(Editor& ed, EditorLine*& ref);
// Frees the line, its text and every line after it; sets ref to null.
void FreeLines(Editor& ed, EditorLine*& ref);

// Removes trailing blanks (character 32 only).
void TrimLineBuffer(std::string& lineBuffer);
// Appends blanks until the length is at least column - 1.
void PadLineBuffer(std::string& lineBuffer, int column);
// Trims the line buffer; when it then differs from the line's text, the
// line gets a new text holding it (an unchanged line keeps its allocation).
// When the heap has no room for the new text, the bytes held back for the
// write-back (below) make room. False only when neither was there: the line
// keeps its stored text and the line buffer is left as it is.
bool WriteBackLine(Editor& ed, std::string& lineBuffer, EditorLine* line);

// Heap held back so that the write-back of a changed line always finds room:
// one longest line text. The editor takes it before it changes its line
// buffer and refuses the change when it cannot; a write-back that used it
// takes it again when the heap has room. Holding it twice holds it once.
bool HoldWriteBackReserve(Editor& ed);
void ReleaseWriteBackReserve(Editor& ed);

// How reading a text file ended.
enum class TextLoad {
  kComplete,     // up to the end of the file (or its Ctrl-Z)
  kOutOfMemory,  // stopped below the memory reserve: only the beginning
  kReadError,    // the file could not be opened or read to its end
};
// Reads a DOS text file into a new chain in first (null for an empty file or
// one that cannot be read). Lines longer than 255 characters are split;
// Ctrl-Z ends the file; CR LF, a lone LF and a lone CR end a line. Reading
// stops when free memory drops below the reserve and at a read error; the
// lines read so far are kept and the result tells why it stopped.
TextLoad LoadTextFile(Editor& ed, std::string_view path, EditorLine*& first);
// Reads up to size bytes of file into buffer: the count, 0 at the end of the
// file, -1 on a read error. Tests put in readers that fail; nullptr restores
// the ordinary one.
using TextFileReader = long (*)(std::FILE* file, char* buffer, std::size_t size);
void SetTextFileReaderForTests(TextFileReader reader);
// Writes the text: every line but the last followed by CR LF, the last
// without. A failed write is reported in a message box; the result is false
// then.
bool SaveTextFile(std::string_view path, const EditorBuffer& buffer);

// Size of the largest free heap block, saturated at 32767. The undo history
// counts as free: it gives its memory up whenever the text needs it.
int EditorFreeMemory(Editor& ed);
