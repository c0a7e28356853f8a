// Walking a folder tree on the host file system for the directory-tree
// dialog: one pass over each folder, symbolic links never followed, never
// into another file system, and a stop test polled while it works.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The user's home folder ($HOME) without a final "/", in CP437 (converted as
// HostTextToCp437 converts, so that it is found again); "/" when HOME is
// unset, empty or names no folder.
std::string HomeFolder();

// One sub-folder met by WalkFolderTree.
struct FolderVisit {
  int depth = 0;          // 1 for the sub-folders of the walk's root
  bool last = false;      // no further sub-folder of the same parent follows
  std::string_view name;  // name in CP437
  std::string_view path;  // root path + "/" + ... + name, no final "/", in CP437
};

// Receives each sub-folder; returning false stops the walk.
using FolderVisitor = std::function<bool(const FolderVisit&)>;
// Polled while the walk works (every few hundred entries read, and whenever
// about 40 ms have passed since the last poll); returning true stops it.
using FolderWalkStop = std::function<bool()>;

// Walks the sub-folders of root (an existing folder in CP437, found as the
// file layer finds paths, given without a final "/", or "/") depth-first:
// each folder is followed directly by its own sub-folders, siblings in byte
// order of their CP437 names. Hidden folders are included; symbolic links
// are not folders here; a folder whose name has no CP437 spelling (not
// UTF-8, or a character CP437 lacks) is left out with everything below it.
// A folder on another file system than root (a mount point) is reported but
// not entered, and so is a folder that cannot be opened. Folders whose path
// would be longer than maxPath characters are left out with everything below
// them. Returns false when the visitor or the stop test ended the walk.
bool WalkFolderTree(std::string_view root, std::size_t maxPath, const FolderVisitor& visit,
                    const FolderWalkStop& stop);

// Entries read between two polls of the stop test at most.
constexpr std::size_t kFolderWalkPollEntries = 256;

// For tests: the folder with this path (no final "/") counts as lying on
// another file system than the walk's root. Empty: none.
void SetForeignFolderForTests(std::string_view path);
