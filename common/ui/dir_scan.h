// Directory-tree scan behind the path-tree dialog: walks a directory tree
// depth-first and yields one entry per directory with the tree-line glyphs
// that draw it (├── └── │), its shown name and its full path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct DirEntry {
  std::string glyphs;  // tree-line characters in front of the name (CP437, at most 40)
  std::string name;    // shown name (CP437, at most 8 characters)
  std::string path;    // host path without a final "/" ("/" for the root itself)
};

constexpr std::size_t kDirGlyphsMax = 40;
constexpr std::size_t kDirNameMax = 8;

// Receives each directory in tree order; returning false stops the scan.
using DirEntrySink = std::function<bool(const DirEntry&)>;

// Scans below root (an existing directory; "/" or a path, with or without a
// final "/"). The root itself is not reported. Siblings come in name order;
// each directory is followed directly by its sub-directories. Symbolic links
// are not followed; hidden directories (names starting with ".") are
// included. When root is "/", the pseudo file systems /proc, /sys, /dev and
// /run are left out. Returns false when the sink stopped the scan.
bool ScanDirectoryTree(std::string_view root, const DirEntrySink& sink);

// The shown form of a host directory name: CP437, cut to 8 characters.
std::string DirDisplayName(std::string_view hostName);

// A DirEntry as one list data block and back.
std::string PackDirEntry(const DirEntry& entry);
DirEntry UnpackDirEntry(const uint8_t* data, std::size_t size);
