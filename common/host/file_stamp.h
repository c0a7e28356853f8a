// What a program remembers of the files it loaded or saved, so that a save
// can tell whether another program changed a file in the meantime: its size,
// modification time and inode (a file that did not exist is remembered as
// missing).
#pragma once

#include <cstdint>
#include <string_view>

struct FileStamp {
  bool exists = false;
  long long size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// A stamp no file has: a state that is not known, which counts as changed.
inline constexpr FileStamp kUnknownStamp{true, -1, 0, 0, 0, 0};

// The stamp of the file a path names now (case resolved, links followed).
FileStamp StampOf(std::string_view path);
// Remembers the file's stamp as it is now, after this program loaded or
// saved it.
void RememberStamp(std::string_view path);
// Remembers the given stamp as the one the file had when this program last
// loaded or saved it (work taken from elsewhere that stood for that state).
void RememberStampAs(std::string_view path, const FileStamp& stamp);
// The stamp remembered for the file; its stamp now when none is.
FileStamp RememberedStamp(std::string_view path);
// True when the file was remembered and its stamp is no longer the same.
bool ChangedSinceRemembered(std::string_view path);
// True when the file is not as this program knows it: changed since it was
// remembered, or there without ever having been remembered.
bool NotAsRemembered(std::string_view path);
// Forgets every stamp. For tests.
void ForgetStamps();
