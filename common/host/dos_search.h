// The directory search of DOS (FindFirst, FindNext) over the host's folders,
// and DOS dates and times.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
