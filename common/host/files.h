// DOS file services on the host file system.
//
// Paths: "/" is the separator; a "\" in a stored or typed path is read as
// "/". Paths and names are CP437, as every string of the programs; the host
// spells them in UTF-8, and they are converted here, both ways. A path
// component is looked up in its UTF-8 spelling first, then in its raw CP437
// bytes (as earlier builds wrote names), then without regard to letter case
// (a-z and the code page's letters with a capital, ä and Ä included) against
// the directory's entries (the first match in name order).
// Creating a file reuses an existing file whose name differs only in case.
// The names of a folder are read once and kept while the folder is
// unchanged, so that looking up many names costs one read of the folder.
//
// Only regular files are opened as files: a named pipe, a device or a
// directory under a file's name cannot be opened (nothing waits on a pipe or
// reads an endless device). Files are written only through FileReplacement
// (common/host/file_replace.h): TextWriter and RecordFile use it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/host/file_replace.h"

// "\" -> "/".
std::string NormalizePath(std::string_view path);
// The host path (the bytes the system is given) to use for an existing file
// or directory, each component found as described above. For a path that
// does not exist, the existing leading components are resolved and the rest
// is kept as written, in UTF-8 (so it can be created).
std::string ResolvePath(std::string_view path);
// The same for a path given in the host's bytes (no "\" read as "/"); a
// part that does not exist keeps its bytes.
std::string ResolveHostPath(std::string_view hostPath);
// The path in the spelling found on disk, in CP437 (what a name converted
// back from the disk gives: found again by the lookup above).
std::string ResolvedName(std::string_view path);
// A bare file name of the project directory: not empty, no "/" or "\", not
// "." or "..".
bool IsBareFileName(std::string_view name);
// True when both paths name one existing file, under any spelling, letter
// case or link.
bool SameFile(const std::string& a, const std::string& b);
// What tells one existing file from another (links followed), to compare
// many paths with one without looking at that one each time.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// False when the path names no existing file.
bool IdentifyFile(std::string_view path, FileIdentity& identity);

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
std::string CurrentDir();      // with a final "/", in CP437
std::string CurrentHostDir();  // with a final "/", in the host's bytes
// File size in bytes of a regular file, or -1.
long long FileSize(std::string_view path);
// True when the path (resolved) is a symbolic link, whatever it points to.
bool IsSymbolicLink(std::string_view path);

// Forgets the names of every folder read so far, or those of the folder
// that holds pathInFolder, a host path (after the program itself created,
// renamed or deleted a name there).
void InvalidateNameCache();
void InvalidateNameCache(std::string_view pathInFolder);
// How often a folder's names were read for a lookup. For tests.
long FolderReads();

// The names of one folder, read once, for a run that makes many files in it
// (a copy of a whole project): each name is found as the lookup above finds
// it, without reading the folder again for every file.
class FolderListing {
 public:
  explicit FolderListing(std::string_view dir);  // a directory prefix
  bool Listed() const { return listed_; }        // false: the folder could not be read
  // The host path for the bare name: the entry it stands for, or its UTF-8
  // spelling when there is none. From now on the name counts as present.
  std::string PathFor(std::string_view name);

 private:
  bool listed_ = false;
  std::string hostDir_;
  std::unordered_set<std::string> names_;                  // host names
  std::unordered_map<std::string, std::string> byFolded_;  // folded CP437 -> first host name
};

// A byte stream for reading a regular file (case resolved); nullptr when the
// file is missing, unreadable or not a regular file.
std::FILE* OpenFileRead(std::string_view path);
// The same as a descriptor (close-on-exec), with the file's state in st;
// -1 when it cannot be opened.
int OpenFdRead(std::string_view path, struct stat& st);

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
  bool Error() const { return error_; }
  bool Close();  // false when closing failed
  bool IsOpen() const { return file_ != nullptr; }

 private:
  int Peek();
  int Get();
  std::FILE* file_ = nullptr;
  bool error_ = false;
  bool ended_ = false;           // Ctrl-Z or end of file seen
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

// File of fixed-size records (Pascal "file of T"). Created files are
// written as replacements, as TextWriter writes.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool OpenRead(std::string_view path, std::size_t recordSize);
  // Starts a new file that replaces path at Close.
  bool Create(std::string_view path, std::size_t recordSize);
  // Reads one whole record; false at the end or on a short record (Error()
  // tells a short/failed read from a clean end).
  bool Read(void* record);
  bool Write(const void* record);
  // True when no further byte can be read (a read error sets Error()).
  bool AtEnd();
  bool Error() const { return error_ || out_.Failed(); }
  // Closes a file being read; a created file replaces the old one when every
  // write succeeded. False when a read, a write or the close failed.
  bool Close();
  // Drops a created file; the old file stays.
  void Discard() { out_.Discard(); }
  bool IsOpen() const { return fd_ >= 0 || out_.Active(); }

 private:
  bool Fill();   // refills the read buffer; false at the end or on an error
  int fd_ = -1;  // the file being read
  FileReplacement out_;
  std::size_t size_ = 0;
  bool error_ = false;
  std::vector<char> buffer_;  // the read buffer while the file is open
  std::size_t pos_ = 0, len_ = 0;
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
  std::string name;  // entry name in CP437 (names without a CP437 spelling are left out)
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
// Every entry of a folder (a directory prefix) but "." and "..", whatever
// it is: files, folders, pipes and links, a dangling link included, by
// their CP437 names; a name without a CP437 spelling is left out. For a
// program that must not pick a name something is already at. Empty when
// the folder cannot be read.
std::vector<std::string> FolderEntryNames(std::string_view dir);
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
