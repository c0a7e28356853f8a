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
// (common/host/file_replace.h). The readers and writers of files live
// beside this module: text files (text_file.h), record files
// (record_file.h), and the directory search with DOS times (dos_search.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
// Splits a normalised path into its directory prefix (empty or ending in
// "/") and its last component.
void SplitLast(const std::string& path, std::string& dir, std::string& name);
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
  // The same; present tells whether the name counted as present before.
  std::string PathFor(std::string_view name, bool& present);

 private:
  bool listed_ = false;
  std::string hostDir_;
  std::unordered_set<std::string> names_;                  // host names
  std::unordered_map<std::string, std::string> byFolded_;  // folded CP437 -> first host name
};

// Symbolic links followed at most this many in a row; more go round in
// circles.
constexpr int kMaxLinkHops = 40;
// The file a path names once symbolic links are followed (the path itself
// when it is no link, or the place a dangling link points to). Empty when the
// links go round in circles. With hops, at most that many links are followed.
std::string FollowLinks(const std::string& path);
std::string FollowLinks(const std::string& path, int hops);

// A byte stream for reading a regular file (case resolved); nullptr when the
// file is missing, unreadable or not a regular file.
std::FILE* OpenFileRead(std::string_view path);
// The same as a descriptor (close-on-exec), with the file's state in st;
// -1 when it cannot be opened.
int OpenFdRead(std::string_view path, struct stat& st);
// The same for a path that is the host's already (nothing resolved). It
// touches no state of the program (the cache of folder names included), so
// it may be called on any thread.
int OpenFdReadHostPath(const std::string& hostPath, struct stat& st);
