// Directory-tree scan behind the path-tree dialog: walks a folder tree
// depth-first and yields one entry per folder with the tree-line glyphs that
// draw it (├── └── │), its shown name and its full path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/host/folder_tree.h"

struct DirEntry {
  std::string glyphs;  // tree-line characters in front of the name (CP437, at most 40)
  std::string name;    // shown name (CP437, whole)
  std::string path;    // path (CP437) without a final "/" ("/" for the root itself)
};

constexpr std::size_t kDirGlyphsMax = 40;
constexpr std::size_t kDirNameMax = 255;
// Longest path a folder may have to be listed: with its final "/" it still
// fits a path field of 255 characters.
constexpr std::size_t kDirPathMax = 254;

// Receives each folder in tree order; returning false stops the scan.
using DirEntrySink = std::function<bool(const DirEntry&)>;

// Scans below root (an existing folder; "/" or a path, with or without a
// final "/"). The root itself is not reported. Siblings come in name order;
// each folder is followed directly by its sub-folders. Symbolic links are not
// followed and other file systems are not entered (their mount points are
// listed); hidden folders are included; folders with paths longer than
// kDirPathMax are left out. stop (if given) is polled while the scan works and
// ends it when it returns true. Returns false when the sink or stop ended the
// scan.
bool ScanDirectoryTree(std::string_view root, const DirEntrySink& sink,
                       const FolderWalkStop& stop = {});

// The shown form of a folder name or path: cut to kDirNameMax.
std::string DirDisplayName(std::string_view name);

// A DirEntry as one list data block (into block, which is reused) and back.
void PackDirEntry(const DirEntry& entry, std::string& block);
DirEntry UnpackDirEntry(const uint8_t* data, std::size_t size);
