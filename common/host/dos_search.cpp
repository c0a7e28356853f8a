#include "common/host/dos_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/host/cp437.h"
#include "common/host/files.h"

namespace {

bool StatFollow(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Matches one part (name or extension) of a DOS pattern: "*" any run of
// characters, "?" one character or nothing once the part is used up.
bool MatchPart(std::string_view pat, std::string_view s) {
  std::size_t p = 0, i = 0;
  std::size_t starP = std::string_view::npos, starI = 0;
  while (true) {
    if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starI = i;
      continue;
    }
    if (i == s.size()) {
      // Remaining "?" and "*" match nothing at the end of the part.
      while (p < pat.size() && (pat[p] == '?' || pat[p] == '*')) ++p;
      if (p == pat.size()) return true;
    } else if (p < pat.size() && (pat[p] == '?' || Cp437Upper(pat[p]) == Cp437Upper(s[i]))) {
      ++p;
      ++i;
      continue;
    }
    if (starP == std::string_view::npos || starI >= s.size()) return false;
    p = starP + 1;
    i = ++starI;
  }
}

}  // namespace

// ---------------------------------------------------------- directory search

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // "." and ".." have no extension; any other name's extension follows its
  // last dot.
  std::string_view base = name, ext;
  if (name != "." && name != "..") {
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
      base = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  std::string_view pbase = pattern, pext;
  std::size_t dot = pattern.rfind('.');
  if (dot != std::string_view::npos) {
    pbase = pattern.substr(0, dot);
    pext = pattern.substr(dot + 1);
  }
  return MatchPart(pbase, base) && MatchPart(pext, ext);
}

int FindFirst(std::string_view pathPattern, uint8_t attrMask, SearchRec& rec) {
  rec.pending_.reset();
  rec.next_ = 0;
  std::string dir, pattern;
  SplitLast(NormalizePath(pathPattern), dir, pattern);
  dir = ResolvePath(dir);
  const std::string openDir = dir.empty() ? "." : dir;
  struct stat dirSt;
  if (!StatFollow(openDir, dirSt) || !S_ISDIR(dirSt.st_mode)) return kDosPathNotFound;
  DIR* d = opendir(openDir.c_str());
  if (d == nullptr) return kDosPathNotFound;
  // Names as the programs know them; a name that is not UTF-8 or holds a
  // character CP437 lacks cannot be shown or given back, and is left out.
  std::vector<std::string> names;
  std::string cp437;
  while (dirent* e = readdir(d)) {
    if (HostNameToCp437(e->d_name, cp437)) names.push_back(cp437);
  }
  closedir(d);
  // "." and ".." first, as a directory lists them; the rest in name order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int ra = a == "." ? 0 : a == ".." ? 1 : 2;
    int rb = b == "." ? 0 : b == ".." ? 1 : 2;
    return ra != rb ? ra < rb : a < b;
  });
  struct stat rootSt;
  bool isRoot = StatFollow("/", rootSt) && SameFile(rootSt, dirSt);

  auto found = std::make_shared<std::vector<SearchRec>>();
  for (const std::string& name : names) {
    bool dots = name == "." || name == "..";
    if (dots && (isRoot || !(attrMask & kAttrDirectory))) continue;
    if (!WildcardMatch(pattern, name)) continue;
    std::string full = dir + Cp437ToHostName(name);
    struct stat st;
    if (!StatFollow(full, st)) continue;  // dangling link or vanished entry
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
      attr |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      attr |= kAttrArchive;
    } else {
      continue;  // devices, pipes and sockets are no files to offer
    }
    if (name[0] == '.' && !dots) attr |= kAttrHidden;
    if (!dots && access(full.c_str(), W_OK) != 0) attr |= kAttrReadOnly;
    // Read-only and archive entries always match; hidden, system and
    // directory entries only when the mask names each of their attributes.
    if (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attrMask) continue;
    SearchRec r;
    r.name = name;
    r.attr = attr;
    r.time = PackDosTimeFromUnix(st.st_mtime);
    r.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    found->push_back(std::move(r));
  }
  rec.pending_ = std::move(found);
  return FindNext(rec);
}

std::vector<std::string> FolderEntryNames(std::string_view dir) {
  const std::string hostDir = ResolvePath(NormalizePath(dir));
  std::vector<std::string> names;
  DIR* d = opendir(hostDir.empty() ? "." : hostDir.c_str());
  if (d == nullptr) return names;
  std::string cp437;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (HostNameToCp437(name, cp437)) names.push_back(cp437);
  }
  closedir(d);
  return names;
}

int FindNext(SearchRec& rec) {
  if (!rec.pending_ || rec.next_ >= rec.pending_->size()) return kDosNoMoreFiles;
  const SearchRec& r = (*rec.pending_)[rec.next_++];
  rec.name = r.name;
  rec.attr = r.attr;
  rec.time = r.time;
  rec.size = r.size;
  return kDosOk;
}

// ------------------------------------------------------------ DOS date/time

uint32_t PackDosTime(const DosDateTime& dt) {
  // The DOS encoding holds 1980-01-01 to 2107-12-31; other dates are pinned
  // to the nearest end.
  if (dt.year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
  if (dt.year > 2107) {
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  }
  uint32_t date = (static_cast<uint32_t>(dt.year - 1980) << 9) |
                  (static_cast<uint32_t>(dt.month & 0x0F) << 5) |
                  static_cast<uint32_t>(dt.day & 0x1F);
  uint32_t time = (static_cast<uint32_t>(dt.hour & 0x1F) << 11) |
                  (static_cast<uint32_t>(dt.minute & 0x3F) << 5) |
                  static_cast<uint32_t>((dt.second / 2) & 0x1F);
  return (date << 16) | time;
}

DosDateTime UnpackDosTime(uint32_t packed) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  DosDateTime dt;
  dt.year = static_cast<int>(date >> 9) + 1980;
  dt.month = static_cast<int>((date >> 5) & 0x0F);
  dt.day = static_cast<int>(date & 0x1F);
  dt.hour = static_cast<int>(time >> 11);
  dt.minute = static_cast<int>((time >> 5) & 0x3F);
  dt.second = static_cast<int>(time & 0x1F) * 2;
  return dt;
}

uint32_t PackDosTimeFromUnix(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return PackDosTime({1980, 1, 1, 0, 0, 0});
  return PackDosTime(
      {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}
