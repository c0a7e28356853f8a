#include "common/versions/history_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/host/write_all.h"

namespace versions {

namespace {

// A leftover lock file is made by libgit2 right after the note was
// written: its time may lie a little before the note's (the file system's
// clock is coarse) and, on a busy machine, some seconds after it.
constexpr long long kMadeBeforeNoteNs = 1'000'000'000LL;
constexpr long long kMadeAfterNoteNs = 10'000'000'000LL;
// The note is a few ref names; anything longer is no note of ours.
constexpr std::size_t kMostNote = 4096;
constexpr int kWaitStepMs = 20;

long long Nanos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// A ref name as this program writes them: "refs/" and plain components of
// the characters a ref may hold, no "." at a component's start. The note
// is outside data: nothing but such a name is ever joined to the folder.
bool PlainRefName(const std::string& ref) {
  if (ref.size() < 6 || ref.size() > 255 || ref.compare(0, 5, "refs/") != 0) return false;
  if (ref.back() == '/' || ref.find("//") != std::string::npos) return false;
  if (ref.find("/.") != std::string::npos) return false;
  for (unsigned char c : ref) {
    if (c < 32 || c == 127 || c == '\\') return false;
  }
  return true;
}

// The note in the lock file becomes bytes.
bool ReplaceNote(int fd, std::string_view bytes) {
  return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes);
}

void SleepMs(int ms) {
  struct timespec t {
    ms / 1000, (ms % 1000) * 1'000'000L
  };
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

HistoryLock::~HistoryLock() {
  Release();
}

void HistoryLock::Release() {
  if (fd_ >= 0) close(fd_);  // the flock goes with the last descriptor
  fd_ = -1;
  exclusive_ = false;
}

LockResult HistoryLock::Take(const std::string& path, int waitMs) {
  Release();
  path_ = path;
  LockResult r;
  // The history's own file: made here, never opened through a link.
  const std::string name = path + kLockFileName;
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.detail = name + ": " + std::strerror(errno);
    return r;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    close(fd);
    r.detail = name + " ist keine eigene Datei";
    return r;
  }
  for (int waited = 0;; waited += kWaitStepMs) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      exclusive_ = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // a file system without flock: written unguarded
    if (waited >= waitMs) {
      close(fd);
      r.status = HistoryStatus::Locked;
      r.detail = "ein anderes Programm";
      return r;
    }
    SleepMs(kWaitStepMs);
  }
  fd_ = fd;
  // Only a writer that knows itself alone can tell a leftover.
  if (exclusive_) ClearLeftovers();
  r.status = HistoryStatus::Ok;
  return r;
}

void HistoryLock::ClearLeftovers() {
  struct stat note;
  if (fstat(fd_, &note) != 0 || note.st_size == 0) return;
  std::string bytes(static_cast<std::size_t>(std::min<off_t>(note.st_size, kMostNote)), '\0');
  const ssize_t n = pread(fd_, bytes.data(), bytes.size(), 0);
  if (n <= 0) return;
  bytes.resize(static_cast<std::size_t>(n));
  const long long noted = Nanos(note.st_mtim);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string ref = bytes.substr(at, end - at);
    at = end + 1;
    if (!PlainRefName(ref)) continue;
    const std::string lock = path_ + ref + ".lock";
    struct stat st;
    if (lstat(lock.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const long long made = Nanos(st.st_mtim);
    if (made < noted - kMadeBeforeNoteNs || made > noted + kMadeAfterNoteNs) continue;
    unlink(lock.c_str());
  }
  (void)ReplaceNote(fd_, "");
}

LockResult HistoryLock::BeginUpdate(const std::vector<std::string>& refs) {
  LockResult r;
  std::string note;
  for (const std::string& ref : refs) {
    struct stat st;
    if (lstat((path_ + ref + ".lock").c_str(), &st) == 0) {
      r.status = HistoryStatus::Locked;
      r.detail = ShownLockName(ref);
      return r;
    }
    note += ref + "\n";
  }
  // A note that cannot be written only leaves a leftover to be named
  // rather than removed.
  if (fd_ >= 0) (void)ReplaceNote(fd_, note);
  r.status = HistoryStatus::Ok;
  return r;
}

void HistoryLock::EndUpdate() {
  if (fd_ >= 0) (void)ReplaceNote(fd_, "");
}

std::string HistoryLock::ShownLockName(const std::string& ref) const {
  std::string folder = path_;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos) folder.erase(0, slash + 1);
  return folder + "/" + ref + ".lock";
}

}  // namespace versions
