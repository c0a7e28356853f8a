// DOS file services on the host file system.
//
// Paths: "/" is the separator; a "\" in a stored or typed path is read as
// "/". When a path component does not exist with its exact spelling it is
// matched without regard to ASCII letter case against the directory's
// entries (exact spelling first, then the first match in name order).
// Creating a file reuses an existing file whose name differs only in case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// "\" -> "/".
std::string NormalizePath(std::string_view path);
// The host path to use for an existing file or directory, resolving each
// component case-insensitively where the exact spelling does not exist. For
// a path that does not exist, the existing leading components are resolved
// and the rest is kept as written (so it can be created).
std::string ResolvePath(std::string_view path);
// A bare file name of the project directory: not empty, no "/" or "\", not
// "." or "..".
bool IsBareFileName(std::string_view name);

bool FileExists(std::string_view path);       // a regular file that can be opened for reading
bool DirectoryExists(std::string_view path);  // an existing directory
// Anything of that name: a file, directory, pipe, device or link (even a
// dangling one).
bool PathExists(std::string_view path);
bool DeleteFile(std::string_view path);
// Renames old to new; replaces nothing: fails when new exists (as DOS does),
// unless new differs from old only in case (then the file is renamed).
bool RenameFile(std::string_view oldPath, std::string_view newPath);
// Renames old to new replacing an existing new in one step (host rename).
bool ReplaceFile(std::string_view oldPath, std::string_view newPath);
bool MakeDir(std::string_view path);
bool RemoveDir(std::string_view path);
bool ChangeDir(std::string_view path);
std::string CurrentDir();  // with a final "/"
// File size in bytes of a regular file, or -1.
long long FileSize(std::string_view path);
// True when the path (resolved) is a symbolic link, whatever it points to.
bool IsSymbolicLink(std::string_view path);

// Byte streams. Open resolves case; Create reuses a case variant of the name
// or creates the name as written. nullptr on failure.
std::FILE* OpenFileRead(std::string_view path);
std::FILE* CreateFileWrite(std::string_view path);
std::FILE* OpenFileAppend(std::string_view path);

// DOS text file reader: CR LF, LF and a lone CR each end a line; Ctrl-Z (26)
// ends the file. Lines come back without their end, unbounded in length
// (callers cut where the design holds lines of at most 255 characters).
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool Open(std::string_view path);
  // Reads the next line; false at end of file (or on a read error, see Error).
  bool ReadLine(std::string& line);
  // Reads at most maxLength characters of the next line. A longer line is
  // split as the editor splits it on loading: the rest comes back as the
  // next line, and a line end directly behind a full piece ends that piece.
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
  // True when no further line can be read.
  bool AtEnd();
  bool Error() const { return error_; }
  bool Close();  // false when closing failed
  bool IsOpen() const { return file_ != nullptr; }

 private:
  int Peek();
  int Get();
  std::FILE* file_ = nullptr;
  bool error_ = false;
  bool ended_ = false;           // Ctrl-Z or end of file seen
  std::unique_ptr<char[]> buf_;  // the read buffer while the file is open
  std::size_t pos_ = 0, len_ = 0;
  // While clearKnown_: the buffer holds no line end in [clearFrom_,
  // clearTo_), and clearTo_ is the first line end behind it, or len_.
  // Forgotten when the buffer is filled.
  bool clearKnown_ = false;
  std::size_t clearFrom_ = 0, clearTo_ = 0;
};

// DOS text file writer: lines end with CR LF.
class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool Create(std::string_view path);  // create or truncate
  bool Append(std::string_view path);  // open at the end, create if missing
  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes = {});  // bytes + CR LF
  bool Error() const { return error_; }
  bool Close();  // flushes; false when a write or the close failed
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  bool error_ = false;
  std::vector<char> buffer_;  // the stream's buffer while it is open
};

// File of fixed-size records (Pascal "file of T").
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool OpenRead(std::string_view path, std::size_t recordSize);
  bool Create(std::string_view path, std::size_t recordSize);
  // Reads one whole record; false at the end or on a short record (Error()
  // tells a short/failed read from a clean end).
  bool Read(void* record);
  bool Write(const void* record);
  bool AtEnd();
  bool Error() const { return error_; }
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  std::size_t size_ = 0;
  bool error_ = false;
  std::vector<char> buffer_;  // the stream's buffer while it is open
};

// DOS directory search.
enum DosAttr : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrAnyFile = 0x3F,
};
// DOS error codes returned by FindFirst/FindNext.
constexpr int kDosOk = 0;
constexpr int kDosPathNotFound = 3;
constexpr int kDosNoMoreFiles = 18;

struct SearchRec {
  std::string name;  // entry name as on disk
  uint8_t attr =
      0;  // directory, hidden (name starts with "."), read-only (not writable), archive for files
  uint32_t time = 0;  // packed DOS date (high word) and time (low word), local time
  uint32_t size = 0;  // bytes (saturated at 0xFFFFFFFF)
  // search state: the matches found by FindFirst, shared by copies of the
  // record (a copy continues the search independently and cheaply)
  std::shared_ptr<const std::vector<SearchRec>> pending_;
  std::size_t next_ = 0;
};
// Finds the first entry matching path (directory prefix + DOS wildcard
// pattern, "*.*" = every name) in name order. Files are always matched;
// directories and hidden entries only when the mask names them. "." and ".."
// are reported for directory searches in non-root directories, as DOS does.
int FindFirst(std::string_view pathPattern, uint8_t attrMask, SearchRec& rec);
int FindNext(SearchRec& rec);
// DOS wildcard match without regard to case ("*" and "?" in name and
// extension parts; "*.*" matches every name, with or without extension).
bool WildcardMatch(std::string_view pattern, std::string_view name);

// DOS packed date/time (date in the high word: (year-1980)<<9 | month<<5 |
// day; time in the low word: hour<<11 | minute<<5 | seconds/2), local time.
struct DosDateTime {
  int year, month, day, hour, minute, second;
};
uint32_t PackDosTime(const DosDateTime& dt);
DosDateTime UnpackDosTime(uint32_t packed);
uint32_t PackDosTimeFromUnix(std::time_t t);
