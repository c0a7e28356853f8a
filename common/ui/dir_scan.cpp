#include "common/ui/dir_scan.h"

#include <algorithm>
#include <string>

namespace {

// CP437 tree-line characters.
constexpr char kTee[] = "\xC3\xC4\xC4";     // ├──
constexpr char kCorner[] = "\xC0\xC4\xC4";  // └──
constexpr char kBar[] = "\xB3  ";           // │
constexpr char kGap[] = "   ";

// Builds the entries from the folder walk. The glyph prefix is shared by all
// levels: a folder at depth d draws its branch at columns 3d-2 ... 3d, and
// leaves a bar there for its sub-folders only when more siblings follow.
struct Scan {
  explicit Scan(const DirEntrySink& s) : sink(s) {}

  const DirEntrySink& sink;
  std::string prefix = std::string(80, ' ');
  DirEntry entry;  // reused for every folder

  void PutGlyphs(std::size_t column, const char* glyphs) {
    std::size_t at = column - 1;
    if (prefix.size() < at + 3) prefix.resize(at + 3, ' ');
    prefix.replace(at, 3, glyphs, 3);
  }

  bool Visit(const FolderVisit& v) {
    const std::size_t column = 3 * static_cast<std::size_t>(v.depth) - 2;
    PutGlyphs(column, v.last ? kCorner : kTee);
    entry.glyphs.assign(prefix, 0, std::min(column + 2, kDirGlyphsMax));
    entry.name = DirDisplayName(v.name);
    entry.path.assign(v.path);
    if (!sink(entry)) return false;
    PutGlyphs(column, v.last ? kGap : kBar);
    return true;
  }
};

}  // namespace

std::string DirDisplayName(std::string_view name) {
  return std::string(name.substr(0, kDirNameMax));
}

bool ScanDirectoryTree(std::string_view root, const DirEntrySink& sink,
                       const FolderWalkStop& stop) {
  std::string dir(root);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Scan scan(sink);
  return WalkFolderTree(
      dir, kDirPathMax, [&scan](const FolderVisit& v) { return scan.Visit(v); }, stop);
}

void PackDirEntry(const DirEntry& entry, std::string& block) {
  const std::size_t glyphs = std::min(entry.glyphs.size(), kDirGlyphsMax);
  const std::size_t name = std::min(entry.name.size(), kDirNameMax);
  block.clear();
  block += static_cast<char>(glyphs);
  block.append(entry.glyphs, 0, glyphs);
  block += static_cast<char>(name);
  block.append(entry.name, 0, name);
  block += entry.path;
}

DirEntry UnpackDirEntry(const uint8_t* data, std::size_t size) {
  DirEntry entry;
  std::size_t at = 0;
  auto take = [&](std::string& out) {
    if (at >= size) return;
    std::size_t length = data[at++];
    std::size_t n = std::min(length, size - at);
    out.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  };
  take(entry.glyphs);
  take(entry.name);
  if (at < size) entry.path.assign(reinterpret_cast<const char*>(data + at), size - at);
  return entry;
}
