/*
 * Keeps one map, shared by the whole program, from path to stamp, and detects a change by taking a
 * fresh stamp from the disk and comparing all its fields with the kept one.
 */
#include "common/host/file_stamp.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include "common/host/files.h"

namespace {

// Keyed by the path as the program names it, so that a file that appears
// under another case spelling is still the one remembered.
std::map<std::string, FileStamp> remembered;

}  // namespace

FileStamp StampOf(std::string_view path) {
  FileStamp stamp;
  const std::string p = ResolvePath(path);
  struct stat st {};
  // Any failure of stat, not just a missing file, gives the default stamp, so two such results
  // compare equal.
  if (p.empty() || stat(p.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<long long>(st.st_size);
  stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  return stamp;
}

void RememberStamp(std::string_view path) {
  // The key only has "\" turned into "/": "A\B" and "A/B" share an entry, "a/b" has its own.
  remembered[NormalizePath(path)] = StampOf(path);
}

void RememberStampAs(std::string_view path, const FileStamp& stamp) {
  remembered[NormalizePath(path)] = stamp;
}

FileStamp RememberedStamp(std::string_view path) {
  auto it = remembered.find(NormalizePath(path));
  // The fallback stamp is not stored, so a later call looks at the disk again.
  return it != remembered.end() ? it->second : StampOf(path);
}

bool ChangedSinceRemembered(std::string_view path) {
  auto it = remembered.find(NormalizePath(path));
  return it != remembered.end() && !(it->second == StampOf(path));
}

bool NotAsRemembered(std::string_view path) {
  auto it = remembered.find(NormalizePath(path));
  const FileStamp now = StampOf(path);
  // A file remembered as missing that now exists differs in its stamp, so it counts too.
  return it == remembered.end() ? now.exists : !(it->second == now);
}

void ForgetStamps() {
  remembered.clear();
}
