// Text files of DOS: a reader that splits lines as the editor does and a
// writer that replaces a file only when it is complete.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/file_replace.h"

// DOS text file reader: CR LF, LF and a lone CR each end a line; Ctrl-Z (26)
// ends the file. Lines come back without their end, and never longer than
// the caller allows, so that a file without line ends takes no more memory
// than a line. A read error ends the reading with Error() set; it is never
// taken for the end of the file.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool Open(std::string_view path);
  // Reads at most maxLength characters of the next line; false at the end of
  // the file or on a read error (see Error). A longer line is split as the
  // editor splits it on loading: the rest comes back as the next line, and a
  // line end directly behind a full piece ends that piece.
  bool ReadLine(std::string& line, std::size_t maxLength);
  // Passes over the lines that ReadLine(line, maxLength) would give next,
  // up to the first one that may hold a place found by find, and returns how
  // many it passed over. find gets bytes held in the read buffer (line ends
  // included) and returns the offset of the first place in them that
  // matters, or npos. Lines are passed over as ReadLine splits them, so the
  // next ReadLine gives the line (or piece of a longer line) that holds the
  // place, or one that lies across the end of the buffer; a reader that
  // keeps calling SkipLines and ReadLine sees every such line as ReadLine
  // alone would, with its number, at a fraction of the cost.
  std::size_t SkipLines(std::size_t maxLength,
                        const std::function<std::size_t(std::string_view)>& find);
  // After ReadLine: the piece just read was cut from a longer line, whose
  // rest follows (no line end came between).
  bool LineContinues() const { return continues_; }
  // Reads at most maxLength characters of the next line and skips the rest
  // of it, as a string variable of that capacity reads a line.
  bool ReadLineCut(std::string& line, std::size_t maxLength);
  // True when no further line can be read.
  bool AtEnd();
  // Once the reading stopped at a Ctrl-Z: true when the file holds bytes
  // other than Ctrl-Z behind it, which no reader of the text sees (a read
  // error behind it counts as such bytes). Reads on to the end of the
  // file; no line can be read after it.
  bool HiddenAfterCtrlZ();
  bool Error() const { return error_; }
  bool Close();  // false when closing failed
  bool IsOpen() const { return file_ != nullptr; }

 private:
  int Peek();
  int Get();
  std::FILE* file_ = nullptr;
  bool error_ = false;
  bool ended_ = false;  // Ctrl-Z or end of file seen
  bool ctrlZ_ = false;  // a Ctrl-Z ended the text
  // The bytes of the buffer behind that Ctrl-Z, [restFrom_, restTo_), and
  // whether the file ended with them.
  std::size_t restFrom_ = 0, restTo_ = 0;
  bool restAtEnd_ = false;
  bool continues_ = false;       // the last piece read goes on in the next
  std::unique_ptr<char[]> buf_;  // the read buffer while the file is open
  std::size_t pos_ = 0, len_ = 0;
  // While clearKnown_: the buffer holds no line end in [clearFrom_,
  // clearTo_), and clearTo_ is the first line end behind it, or len_.
  // Forgotten when the buffer is filled.
  bool clearKnown_ = false;
  std::size_t clearFrom_ = 0, clearTo_ = 0;
};

// DOS text file writer: lines end with CR LF. The file is written as a
// replacement (FileReplacement): the old file stays as it was until Close
// puts the complete new one in its place.
class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter() = default;  // a file not closed is dropped
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Starts the new file; false when the file cannot be replaced (not a
  // regular file, read-only, folder not writable).
  bool Create(std::string_view path);
  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes = {});  // bytes + CR LF
  bool Error() const { return file_.Failed(); }
  // When every write succeeded, the new file replaces the old one. False
  // when a write, the flush, the close or the rename failed; the old file is
  // then as it was.
  bool Close();
  // Drops what was written; the old file stays.
  void Discard() { file_.Discard(); }
  bool IsOpen() const { return file_.Active(); }
  FileReplacement& Replacement() { return file_; }

 private:
  FileReplacement file_;
};
