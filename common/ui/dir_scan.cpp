#include "common/ui/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/host/cp437.h"

namespace {

// CP437 tree-line characters.
constexpr char kTee[] = "\xC3\xC4\xC4";     // ├──
constexpr char kCorner[] = "\xC0\xC4\xC4";  // └──
constexpr char kBar[] = "\xB3  ";           // │
constexpr char kGap[] = "   ";

bool IsPseudoFileSystem(std::string_view name) {
  return name == "proc" || name == "sys" || name == "dev" || name == "run";
}

// The sub-directories of dir (a path ending in "/"), in name order. Symbolic
// links are not directories here, so they are never followed.
std::vector<std::string> SubDirectories(const std::string& dir, bool atHostRoot) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  int fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = false;
    if (e->d_type == DT_DIR) {
      isDir = true;
    } else if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!isDir) continue;
    if (atHostRoot && IsPseudoFileSystem(name)) continue;
    names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

struct Scan {
  const DirEntrySink& sink;
  std::string prefix = std::string(80, ' ');
  int column = -2;  // 1-based column of this level's glyphs in the prefix
  bool stopped = false;

  void PutGlyphs(const char* glyphs) {
    std::size_t at = static_cast<std::size_t>(column - 1);
    if (prefix.size() < at + 3) prefix.resize(at + 3, ' ');
    prefix.replace(at, 3, glyphs, 3);
  }

  // dir ends in "/".
  void Directory(const std::string& dir, bool atHostRoot) {
    column += 3;
    std::vector<std::string> subs = SubDirectories(dir, atHostRoot);
    for (std::size_t i = 0; i < subs.size() && !stopped; ++i) {
      bool last = i + 1 == subs.size();
      PutGlyphs(last ? kCorner : kTee);
      DirEntry entry;
      entry.glyphs = prefix.substr(0, std::min<std::size_t>(column + 2, kDirGlyphsMax));
      entry.name = DirDisplayName(subs[i]);
      entry.path = dir + subs[i];
      if (!sink(entry)) {
        stopped = true;
        break;
      }
      PutGlyphs(last ? kGap : kBar);
      Directory(entry.path + "/", false);
    }
    column -= 3;
  }
};

}  // namespace

std::string DirDisplayName(std::string_view hostName) {
  std::string shown = Utf8ToCp437(hostName);
  if (shown.size() > kDirNameMax) shown.resize(kDirNameMax);
  return shown;
}

bool ScanDirectoryTree(std::string_view root, const DirEntrySink& sink) {
  std::string dir(root);
  if (dir.empty() || dir.back() != '/') dir += '/';
  Scan scan{sink};
  scan.Directory(dir, dir == "/");
  return !scan.stopped;
}

std::string PackDirEntry(const DirEntry& entry) {
  std::string glyphs = entry.glyphs.substr(0, kDirGlyphsMax);
  std::string name = entry.name.substr(0, kDirNameMax);
  std::string block;
  block.reserve(2 + glyphs.size() + name.size() + entry.path.size());
  block += static_cast<char>(glyphs.size());
  block += glyphs;
  block += static_cast<char>(name.size());
  block += name;
  block += entry.path;
  return block;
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
