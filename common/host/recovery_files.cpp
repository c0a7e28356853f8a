#include "common/host/recovery_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

#include "common/host/file_replace.h"
#include "common/host/files.h"

namespace {

// A note is one short line; anything longer is no note of ours.
constexpr std::size_t kNoteLimit = 128;

// A file of ours as a copy or note is one: a regular file of this user with
// no other name (a second name could be a file planted there by someone
// else, linked to one of ours).
bool OwnFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == getuid() && st.st_nlink == 1;
}

// Opens hostPath for reading, never through a link at the name and never
// waiting on a special file; -1 (errno set) when that fails, or with
// EPERM when it is no file of ours.
int OpenOwnFile(const std::string& hostPath, struct stat& st) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !OwnFile(st)) {
    close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// The permission bits of a copy: the file's read and write bits, with
// reading and writing always open to the owner (who reads the copy back
// and replaces it). Private while the file is not there.
mode_t CopyMode(std::string_view filePath) {
  struct stat st {};
  const std::string p = ResolvePath(filePath);
  if (p.empty() || stat(p.c_str(), &st) != 0) return 0600;
  return (st.st_mode & 0666) | 0600;
}

std::string FormatStamp(const FileStamp& s) {
  return std::to_string(s.exists ? 1 : 0) + " " + std::to_string(s.size) + " " +
         std::to_string(s.modifiedSeconds) + " " + std::to_string(s.modifiedNanoseconds) + " " +
         std::to_string(s.device) + " " + std::to_string(s.inode) + "\n";
}

template <typename T>
bool ParseNumber(std::string_view& text, T& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool ParseStamp(std::string_view text, FileStamp& s) {
  int exists = 0;
  if (!ParseNumber(text, exists) || (exists != 0 && exists != 1) || !ParseNumber(text, s.size) ||
      !ParseNumber(text, s.modifiedSeconds) || !ParseNumber(text, s.modifiedNanoseconds) ||
      !ParseNumber(text, s.device) || !ParseNumber(text, s.inode)) {
    return false;
  }
  s.exists = exists == 1;
  return text == "\n";
}

// The stamp a note at hostPath holds; kUnknownStamp when there is no note
// of ours or it holds none.
FileStamp ReadNote(const std::string& hostPath) {
  struct stat st {};
  const int fd = OpenOwnFile(hostPath, st);
  if (fd < 0) return kUnknownStamp;
  char text[kNoteLimit];
  std::size_t used = 0;
  for (;;) {
    const ssize_t n = read(fd, text + used, sizeof text - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
    if (used == sizeof text) break;
  }
  close(fd);
  FileStamp stamp;
  if (used == sizeof text || !ParseStamp(std::string_view(text, used), stamp)) return kUnknownStamp;
  return stamp;
}

// Removes hostPath when it is a file of ours.
void RemoveOwnFile(const std::string& hostPath) {
  struct stat st {};
  if (lstat(hostPath.c_str(), &st) == 0 && OwnFile(st) && unlink(hostPath.c_str()) == 0) {
    InvalidateNameCache(hostPath);
  }
}

}  // namespace

std::string RecoveryFileName(std::string_view path) {
  return ResolvedName(path) + kRecoverySuffix;
}

RecoveryCopy::~RecoveryCopy() {
  Release();
}

void RecoveryCopy::Attach(std::string_view path) {
  Detach();
  filePath_ = path;
  const std::string name = ResolvedName(path);
  copyName_ = name + kRecoverySuffix;
  noteName_ = name + kRecoveryBaseSuffix;
}

void RecoveryCopy::Detach() {
  Release();
  filePath_.clear();
  copyName_.clear();
  noteName_.clear();
  foundName_.clear();
  kept_ = false;
  base_ = kUnknownStamp;
  noteWritten_ = false;
}

void RecoveryCopy::Release() {
  if (fd_ >= 0) close(fd_);  // the lock goes with it
  fd_ = -1;
}

RecoveryFound RecoveryCopy::Look() {
  Release();
  base_ = kUnknownStamp;
  noteWritten_ = false;
  kept_ = false;
  foundName_ = copyName_;
  if (!Attached()) return RecoveryFound::kNone;
  const std::string host = ResolvePath(copyName_);
  struct stat st {};
  const int fd = OpenOwnFile(host, st);
  if (fd < 0) {
    if (errno == ENOENT) return LookAtNote(RecoveryFound::kNone);
    kept_ = true;
    // A copy of ours that only cannot be opened (no read permission).
    const bool ours = errno != EPERM && lstat(host.c_str(), &st) == 0 && OwnFile(st);
    return ours ? RecoveryFound::kUnreadable : RecoveryFound::kForeign;
  }
  // Only a lock held elsewhere says "in use"; a file system without locks
  // gives the copy to whoever looks.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    kept_ = true;
    return RecoveryFound::kInUse;
  }
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  base_ = ReadNote(ResolvePath(noteName_));
  noteWritten_ = !(base_ == kUnknownStamp);
  noteBase_ = base_;
  return LookAtNote(base_ == StampOf(filePath_) ? RecoveryFound::kCurrent
                                                : RecoveryFound::kChanged);
}

RecoveryFound RecoveryCopy::LookAtNote(RecoveryFound found) {
  struct stat st {};
  if (lstat(ResolvePath(noteName_).c_str(), &st) != 0 || OwnFile(st)) return found;
  Keep();
  foundName_ = noteName_;
  return RecoveryFound::kForeign;
}

std::string RecoveryCopy::ReadPath() const {
  if (fd_ < 0) return {};
  if (access("/proc/self/fd", X_OK) != 0) return copyName_;
  return "/proc/self/fd/" + std::to_string(fd_);
}

bool RecoveryCopy::ReadAll(std::string& bytes) const {
  bytes.clear();
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t n =
        pread(fd_, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  const bool whole = used == bytes.size();
  bytes.resize(used);
  return whole;
}

void RecoveryCopy::Keep() {
  Release();
  kept_ = true;
}

bool RecoveryCopy::WriteNote(const FileStamp& base, mode_t mode) {
  const std::string host = ResolvePath(noteName_);
  struct stat st {};
  if (lstat(host.c_str(), &st) == 0 ? !OwnFile(st) : errno != ENOENT) return false;
  FileReplacement note;
  if (!note.BeginOwnFile(host, mode)) return false;
  note.SyncAlways();
  if (!note.Write(FormatStamp(base)) || !note.Commit()) return false;
  noteWritten_ = true;
  noteBase_ = base;
  return true;
}

bool RecoveryCopy::Write(std::string_view bytes, const FileStamp& base) {
  if (!Attached() || kept_) return false;
  const std::string host = ResolvePath(copyName_);
  struct stat st {};
  if (lstat(host.c_str(), &st) == 0) {
    if (fd_ < 0 || st.st_dev != device_ || st.st_ino != inode_) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  const mode_t mode = CopyMode(filePath_);
  // The note first: a copy never stands beside a note of another base.
  if ((!noteWritten_ || !(noteBase_ == base)) && !WriteNote(base, mode)) return false;
  FileReplacement copy;
  if (!copy.BeginOwnFile(host, mode)) return false;
  copy.SyncAlways();  // a copy that is to outlast a crash is on the disk first
  const int held = copy.DuplicateDescriptor();
  if (held < 0) return false;
  if ((flock(held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || !copy.Write(bytes) ||
      !copy.Commit() || fstat(held, &st) != 0) {
    close(held);
    return false;
  }
  Release();
  fd_ = held;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

void RecoveryCopy::Remove() {
  if (!Attached() || kept_) return;
  if (fd_ >= 0) {
    const std::string host = ResolvePath(copyName_);
    struct stat st {};
    if (lstat(host.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_ &&
        unlink(host.c_str()) == 0) {
      InvalidateNameCache(host);
    }
  }
  if (fd_ >= 0 || noteWritten_) RemoveOwnFile(ResolvePath(noteName_));
  noteWritten_ = false;
  Release();
}
