#include "common/host/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/host/files.h"
#include "common/host/scratch_registry.h"
#include "common/host/signals.h"
#include "common/host/write_all.h"

namespace {

constexpr std::size_t kWriteBuffer = 64 * 1024;
constexpr int kNameAttempts = 100;
// Room for the scratch name's additions within the host's name limit.
constexpr std::size_t kMaxStem = 200;
constexpr char kScratchExtension[] = ".$$$";

bool syncToDisk = true;

// ------------------------------------------------------------- names

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters and digits that differ from call to call: a sequence seeded
// once from the system's random source (a name that is taken all the same
// is passed over, as the scratch file is created exclusively).
std::string RandomPart() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = 0;
  static bool seeded = false;
  if (!seeded) {
    seeded = true;
    if (getrandom(&state, sizeof state, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state)) {
      state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
              (static_cast<uint64_t>(getpid()) << 32);
    }
  }
  // splitmix64
  uint64_t x = (state += 0x9E3779B97F4A7C15ULL);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  std::string out;
  for (int i = 0; i < 6; ++i, x >>= 8) out += kChars[(x & 0xFF) % (sizeof kChars - 1)];
  return out;
}

// Files without a name are given one through /proc/self/fd, which must be
// there.
bool AnonymousFilesLinkable() {
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

}  // namespace

// ------------------------------------------------------------ FileReplacement

FileReplacement::~FileReplacement() {
  Discard();
}

bool FileReplacement::Begin(std::string_view path) {
  return BeginHostPath(ResolvePath(path));
}

bool FileReplacement::BeginHostPath(const std::string& resolved) {
  return BeginWith(resolved, nullptr);
}

bool FileReplacement::BeginNewHostPath(const std::string& hostPath) {
  Discard();
  failed_ = false;
  syncAlways_ = false;
  anonymous_ = false;
  linked_ = false;
  if (hostPath.empty() || hostPath.back() == '/' || !AnonymousFilesLinkable()) return false;
  const std::string dir = DirectoryOf(hostPath);
  fd_ = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  target_ = hostPath;
  scratch_ = "/proc/self/fd/" + std::to_string(fd_);
  anonymous_ = true;
  replacing_ = false;
  oldDevice_ = 0;
  oldInode_ = 0;
  state_ = State::Writing;
  buffer_.resize(kWriteBuffer);
  used_ = 0;
  written_ = writingOut_ = 0;
  return true;
}

// The new contents of path are those of source, a host path, where source is
// one regular file of one name in the same folder as path's file: that file
// itself then becomes the new file (a second name for it, made in its folder
// once its contents are synced to the disk), rather than a copy. False,
// with nothing begun, where it is none such; then the caller copies.
bool FileReplacement::BeginLinked(const std::string& source, std::string_view path) {
  struct stat st {};
  const std::string resolved = ResolvePath(path);
  if (source.empty() || lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_nlink != 1 || DirectoryOf(source) != DirectoryOf(FollowLinks(resolved))) {
    return false;
  }
  // The file to share must be on the disk as the copy would have been.
  if (syncToDisk) {
    const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    const bool synced = fd >= 0 && fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
                        opened.st_dev == st.st_dev &&
                        (fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP);
    if (fd >= 0) close(fd);
    if (!synced) return false;
  }
  return BeginWith(resolved, &source);
}

bool FileReplacement::BeginOwnFile(const std::string& hostPath, mode_t mode) {
  return BeginWith(hostPath, nullptr, static_cast<int>(mode & 07777));
}

bool FileReplacement::BeginWith(const std::string& resolved, const std::string* linkOf,
                                int ownMode) {
  Discard();
  failed_ = false;
  syncAlways_ = false;
  anonymous_ = false;
  linked_ = false;
  if (resolved.empty() || resolved.back() == '/') return false;
  // Links are followed to the file they name, whose state the last look
  // gives.
  target_ = resolved;
  struct stat old {};
  bool exists = false;
  for (int hop = 0;; ++hop) {
    exists = lstat(target_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (!exists || !S_ISLNK(old.st_mode)) break;
    if (hop == kMaxLinkHops || ownMode >= 0) return false;
    target_ = FollowLinks(target_, 1);
    if (target_.empty()) return false;
  }
  if (exists) {
    // Only a regular file is replaced; a read-only one is refused, also
    // where the system would let us (as the superuser) write it.
    if (!S_ISREG(old.st_mode)) return false;
    if ((old.st_mode & 0222) == 0 || access(target_.c_str(), W_OK) != 0) return false;
  }
  replacing_ = exists;
  oldDevice_ = exists ? old.st_dev : 0;
  oldInode_ = exists ? old.st_ino : 0;

  std::string stem = NameOf(target_);
  if (stem.size() > kMaxStem) stem.resize(kMaxStem);
  const std::string dir = DirectoryOf(target_);
  // A new file is written as a file without a name in the folder, which
  // the system removes by itself should the program end before it is
  // complete; Commit gives it its name. Where the folder's file system
  // cannot make such files, a named scratch file is made, as for a file that
  // is replaced.
  if (!exists && linkOf == nullptr && AnonymousFilesLinkable()) {
    fd_ = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
               ownMode >= 0 ? 0600 : 0666);
    if (fd_ >= 0) {
      anonymous_ = true;
      scratch_ = "/proc/self/fd/" + std::to_string(fd_);
    }
  }
  if (!anonymous_) {
    EndingSignalsHeld held;
    for (int attempt = 0; linkOf != nullptr && attempt < kNameAttempts && !linked_; ++attempt) {
      scratch_ = dir + stem + "." + RandomPart() + kScratchExtension;
      linked_ = link(linkOf->c_str(), scratch_.c_str()) == 0;
      if (!linked_ && errno != EEXIST) return false;
    }
    if (linkOf != nullptr && !linked_) return false;
    for (int attempt = 0; !linked_ && attempt < kNameAttempts && fd_ < 0; ++attempt) {
      scratch_ = dir + stem + "." + RandomPart() + kScratchExtension;
      // A new file gets 0666 less the umask at once; one that replaces a
      // file, or is given its bits, is kept private until it has them.
      fd_ = open(scratch_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 exists || ownMode >= 0 ? 0600 : 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0 && !linked_) return false;
    slot_ = RegisterUnfinished(scratch_);
    if (slot_ < 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      unlink(scratch_.c_str());
      return false;
    }
  }
  if (linked_) {
    // Complete already: nothing is written to it, and it keeps its bits.
    state_ = State::Finished;
    return true;
  }
  // (The folder's names are not forgotten for the scratch file: no one
  // looks its fresh name up, and the rename or removal that ends it does.)
  state_ = State::Writing;

  if (exists) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      // Kept where the system lets us; otherwise the file becomes ours.
      if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
      }
    }
  }
  if ((exists || ownMode >= 0) &&
      !SetMode(ownMode >= 0 ? static_cast<mode_t>(ownMode) : old.st_mode & 07777)) {
    Discard();
    return false;
  }
  buffer_.resize(kWriteBuffer);
  used_ = 0;
  written_ = writingOut_ = 0;
  return true;
}

void FileReplacement::TakeOver(FileReplacement& other) {
  Discard();
  state_ = other.state_;
  fd_ = other.fd_;
  failed_ = other.failed_;
  target_ = std::move(other.target_);
  scratch_ = std::move(other.scratch_);
  slot_ = other.slot_;
  anonymous_ = other.anonymous_;
  linked_ = other.linked_;
  replacing_ = other.replacing_;
  syncAlways_ = other.syncAlways_;
  oldDevice_ = other.oldDevice_;
  oldInode_ = other.oldInode_;
  buffer_ = std::move(other.buffer_);
  used_ = other.used_;
  written_ = other.written_;
  writingOut_ = other.writingOut_;
  other.state_ = State::Idle;
  other.fd_ = -1;
  other.slot_ = -1;
  other.buffer_ = {};
  other.used_ = 0;
}

bool FileReplacement::Replaces(const struct stat& file) const {
  return replacing_ && file.st_dev == oldDevice_ && file.st_ino == oldInode_;
}

bool FileReplacement::SetMode(mode_t mode) {
  if (state_ != State::Writing) return false;
  if (fchmod(fd_, mode) == 0) return true;
  // Some file systems refuse permission changes but give the bits anyway.
  struct stat st {};
  return fstat(fd_, &st) == 0 && (st.st_mode & 07777) == (mode & 07777);
}

int FileReplacement::DuplicateDescriptor() const {
  return state_ == State::Writing ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
}

// Writes to the scratch file. Contents that are synced before they take
// their place are handed to the disk as they come, a few megabytes at a
// time, so that the sync finds most of them written already (a hint only:
// the sync decides).
bool FileReplacement::WriteOut(const char* data, std::size_t size) {
  if (!WriteAll(fd_, data, size)) return false;
  written_ += static_cast<off_t>(size);
  constexpr off_t kWriteOutStep = 4 << 20;
  if (written_ - writingOut_ >= kWriteOutStep && NeedsSync()) {
    sync_file_range(fd_, writingOut_, written_ - writingOut_, SYNC_FILE_RANGE_WRITE);
    writingOut_ = written_;
  }
  return true;
}

bool FileReplacement::FlushBuffer() {
  if (used_ > 0 && !WriteOut(buffer_.data(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool FileReplacement::Write(const void* data, std::size_t size) {
  if (state_ != State::Writing) failed_ = true;
  if (failed_) return false;
  const char* bytes = static_cast<const char*>(data);
  if (used_ + size > buffer_.size()) {
    if (!FlushBuffer()) return false;
    if (size >= buffer_.size()) {
      if (!WriteOut(bytes, size)) failed_ = true;
      return !failed_;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
  return true;
}

bool FileReplacement::CopyFrom(int fd) {
  if (state_ != State::Writing || failed_ || !FlushBuffer()) return false;
  std::size_t copied = 0;
  for (;;) {
    const ssize_t n = copy_file_range(fd, nullptr, fd_, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) {
      copied += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A file that shows no contents to the copy (as some special files
    // whose size is 0 do) is read by the caller.
    if (copied == 0) return false;
    if (n < 0) failed_ = true;
    return true;
  }
}

bool FileReplacement::Finish() {
  FileReplacement* self = this;
  bool ok = false;
  FinishAll({&self, 1}, &ok, false);
  return ok;
}

bool FileReplacement::NeedsSync() const {
  return syncToDisk && (replacing_ || syncAlways_);
}

// The new contents are on the disk before they take the place of old ones,
// so that a stop of the machine right after the rename cannot leave an empty
// file where the old one was. A file new by its name puts nothing at risk and
// is not waited for. File systems without a sync (some special ones) say so;
// that is no error.
bool FileReplacement::SyncAlone() {
  return fsync(fd_) == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

// With perFileSystem, several files to sync are synced by one sync of each
// file system they lie on, with one flush of the disk's cache instead of one
// per file (that sync also writes whatever else waits to be written there,
// so it pays only for many files). Each file's own write errors are then
// asked for on its descriptor (the wait after the sync writes nothing, all
// being written). Where the sync of the whole file system fails or a file's
// check cannot be made, that file is synced alone, which tells its own
// outcome.
void FileReplacement::FinishAll(std::span<FileReplacement* const> list, bool* ok,
                                bool perFileSystem) {
  std::vector<std::size_t> toSync;
  for (std::size_t i = 0; i < list.size(); ++i) {
    FileReplacement* r = list[i];
    ok[i] = r->state_ == State::Finished;
    if (r->state_ != State::Writing) continue;
    ok[i] = r->FlushBuffer();
    if (ok[i] && r->NeedsSync()) toSync.push_back(i);
  }
  if (toSync.size() == 1 || !perFileSystem) {
    for (std::size_t i : toSync) ok[i] = list[i]->SyncAlone();
  } else if (!toSync.empty()) {
    std::vector<dev_t> synced, unsynced;
    for (std::size_t i : toSync) {
      FileReplacement* r = list[i];
      struct stat st {};
      bool together = fstat(r->fd_, &st) == 0;
      if (together && std::find(synced.begin(), synced.end(), st.st_dev) == synced.end()) {
        if (std::find(unsynced.begin(), unsynced.end(), st.st_dev) != unsynced.end()) {
          together = false;
        } else if (syncfs(r->fd_) == 0) {
          synced.push_back(st.st_dev);
        } else {
          unsynced.push_back(st.st_dev);
          together = false;
        }
      }
      together = together && sync_file_range(r->fd_, 0, 0,
                                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                 SYNC_FILE_RANGE_WAIT_AFTER) == 0;
      if (!together) ok[i] = r->SyncAlone();
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    FileReplacement* r = list[i];
    if (r->state_ != State::Writing) continue;
    // A file without a name stays open until it has one.
    if (!r->anonymous_) {
      if (close(r->fd_) != 0) ok[i] = false;
      r->fd_ = -1;
    }
    r->buffer_ = {};
    r->used_ = 0;
    if (ok[i]) {
      r->state_ = State::Finished;
    } else {
      r->failed_ = true;
      r->RemoveScratch();
    }
  }
}

bool FileReplacement::Commit() {
  if (!Finish()) return false;
  bool ok;
  if (anonymous_) {
    ok = PutInPlace();  // no scratch name to keep track of
  } else {
    EndingSignalsHeld held;
    ok = PutInPlace();
  }
  if (!ok) RemoveScratch();
  state_ = State::Idle;
  InvalidateNameCache(target_);
  return ok;
}

// The rename of the scratch file over the file (with the ending signals
// held), or the name given to a file without one (which fails when a file
// of that name has come meanwhile: nothing is replaced that was not there
// at Begin). The file is closed then; should that fail, the new name goes
// again.
bool FileReplacement::PutInPlace() {
  if (!anonymous_) {
    if (std::rename(scratch_.c_str(), target_.c_str()) != 0) return false;
    UnregisterUnfinished(slot_);
    return true;
  }
  if (linkat(AT_FDCWD, scratch_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return false;
  }
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!closed) unlink(target_.c_str());
  return closed;
}

void FileReplacement::Discard() {
  if (state_ == State::Idle) return;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_ = {};
  used_ = 0;
  RemoveScratch();
}

void FileReplacement::RemoveScratch() {
  if (anonymous_) {
    // Gone with its descriptor.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    state_ = State::Idle;
    return;
  }
  {
    EndingSignalsHeld held;
    if (slot_ >= 0) unlink(scratch_.c_str());
    UnregisterUnfinished(slot_);
  }
  state_ = State::Idle;
  InvalidateNameCache(scratch_);
}

bool CommitTogether(std::initializer_list<FileReplacement*> replacements) {
  const std::vector<FileReplacement*> list(replacements);
  std::unique_ptr<bool[]> finished(new bool[list.size()]);
  FileReplacement::FinishAll(list, finished.get(), false);
  const bool complete =
      std::all_of(finished.get(), finished.get() + list.size(), [](bool ok) { return ok; });
  if (!complete) {
    for (FileReplacement* r : list) r->Discard();
    return false;
  }
  return FileReplacement::RenameAll(list, false) == list.size();
}

// Renames finished replacements in order, with the ending signals held back
// until the last rename; one that fails is dropped, and with
// stopAtFailure so is every one behind it. The number renamed.
std::size_t FileReplacement::RenameAll(std::span<FileReplacement* const> list, bool stopAtFailure) {
  std::size_t renamed = 0;
  {
    EndingSignalsHeld held;
    for (FileReplacement* r : list) {
      if (r->state_ != State::Finished || !r->PutInPlace()) {
        if (stopAtFailure) break;
        continue;
      }
      r->state_ = State::Idle;
      ++renamed;
    }
  }
  for (FileReplacement* r : list) {
    r->Discard();  // the ones not renamed
    InvalidateNameCache(r->target_);
  }
  return renamed;
}

// ------------------------------------------------------------ ReplacementBatch

ReplacementBatch::~ReplacementBatch() {
  for (auto& r : pending_) r->Discard();
}

bool ReplacementBatch::Add(FileReplacement& replacement) {
  if (!replacement.Active() || replacement.Failed() || !replacement.FlushBuffer()) {
    replacement.Discard();
    return false;
  }
  auto taken = std::make_unique<FileReplacement>();
  taken->TakeOver(replacement);
  pending_.push_back(std::move(taken));
  return true;
}

bool ReplacementBatch::Holds(std::string_view path) const {
  struct stat st {};
  if (pending_.empty() || stat(ResolvePath(path).c_str(), &st) != 0) return false;
  return std::any_of(pending_.begin(), pending_.end(),
                     [&st](const auto& r) { return r->Replaces(st); });
}

std::size_t ReplacementBatch::Commit() {
  std::vector<FileReplacement*> list;
  for (auto& r : pending_) list.push_back(r.get());
  std::unique_ptr<bool[]> finished(new bool[list.size() + 1]);
  FileReplacement::FinishAll(list, finished.get(), true);
  // Only the ones before the first that could not be finished are renamed.
  std::size_t complete = 0;
  while (complete < list.size() && finished[complete]) ++complete;
  const std::size_t renamed =
      FileReplacement::RenameAll(std::span<FileReplacement* const>(list.data(), complete), true);
  for (FileReplacement* r : list) r->Discard();
  pending_.clear();
  return renamed;
}

void SetSyncToDisk(bool on) {
  syncToDisk = on;
}
