#include "common/host/new_file_set.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/write_all.h"

namespace {

// Descriptors left to the rest of the program (folders it reads, the
// terminal, the files it writes itself) whatever is held.
constexpr rlim_t kLeftToOthers = 256;

// How a file without a name gets one: by its descriptor alone where the
// system lets us, else through its path under /proc/self/fd.
std::atomic<bool> byDescriptor{true};

}  // namespace

// ------------------------------------------------------------ UnnamedFile

UnnamedFile::~UnnamedFile() {
  Drop();
}

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), failed_(other.failed_) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
  if (this != &other) {
    Drop();
    fd_ = std::exchange(other.fd_, -1);
    failed_ = other.failed_;
  }
  return *this;
}

void UnnamedFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_ || bytes.empty()) return;
  if (!WriteAll(fd_, bytes.data(), bytes.size())) failed_ = true;
}

bool UnnamedFile::Finish() {
  if (fd_ < 0) return false;
  if (!failed_) return true;
  Drop();
  return false;
}

void UnnamedFile::Drop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  failed_ = false;
}

// ------------------------------------------------------------- NewFileSet

NewFileSet::~NewFileSet() {
  if (current_.IsOpen()) {
    current_.Drop();
    unlinkat(dir_, currentName_.c_str(), 0);
  }
  if (dir_ >= 0) close(dir_);
}

bool NewFileSet::Open(std::string_view folder) {
  if (dir_ >= 0) return false;
  const std::string host = folder.empty() ? std::string(".") : ResolvePath(folder);
  dir_ = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dir_ >= 0;
}

bool NewFileSet::MakeUnnamed(UnnamedFile& file) const {
  file.Drop();
  // A file without a name that could get none would be lost: where the
  // system keeps linking by the descriptor to the privileged, its path
  // under /proc/self/fd must be there.
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  if (dir_ < 0 || !linkable) return false;
  file.fd_ = openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  return file.fd_ >= 0;
}

NewFileSet::Named NewFileSet::Name(UnnamedFile& file, std::string_view name) {
  if (!file.IsOpen() || file.failed_) {
    file.Drop();
    return Named::Failed;
  }
  const std::string host = Cp437ToHostName(NormalizePath(name));
  int linked = -1;
  if (byDescriptor.load(std::memory_order_relaxed)) {
    linked = linkat(file.fd_, "", dir_, host.c_str(), AT_EMPTY_PATH);
    // Systems that keep that to the privileged say so; the path then.
    if (linked != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
      byDescriptor.store(false, std::memory_order_relaxed);
    }
  }
  if (linked != 0 && !byDescriptor.load(std::memory_order_relaxed)) {
    const std::string path = "/proc/self/fd/" + std::to_string(file.fd_);
    linked = linkat(AT_FDCWD, path.c_str(), dir_, host.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (linked != 0) {
    const Named named = errno == EEXIST ? Named::Exists : Named::Failed;
    file.Drop();
    return named;
  }
  const bool closed = close(std::exchange(file.fd_, -1)) == 0;
  if (!closed) {
    unlinkat(dir_, host.c_str(), 0);
    return Named::Failed;
  }
  named_.push_back(host);
  return Named::Ok;
}

NewFileSet::Named NewFileSet::BeginNamed(std::string_view name) {
  if (dir_ < 0 || current_.IsOpen()) return Named::Failed;
  currentName_ = Cp437ToHostName(NormalizePath(name));
  current_.fd_ = openat(dir_, currentName_.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  current_.failed_ = false;
  if (current_.fd_ < 0) return errno == EEXIST ? Named::Exists : Named::Failed;
  return Named::Ok;
}

void NewFileSet::Write(std::string_view bytes) {
  current_.Write(bytes);
}

bool NewFileSet::EndNamed() {
  if (!current_.IsOpen()) return false;
  const bool written = !current_.failed_;
  const bool closed = close(std::exchange(current_.fd_, -1)) == 0;
  current_.failed_ = false;
  if (!written || !closed) {
    unlinkat(dir_, currentName_.c_str(), 0);
    return false;
  }
  named_.push_back(currentName_);
  return true;
}

void NewFileSet::AddName(std::string_view name) {
  named_.push_back(Cp437ToHostName(NormalizePath(name)));
}

void NewFileSet::RemoveNames() {
  if (current_.IsOpen()) {
    current_.Drop();
    unlinkat(dir_, currentName_.c_str(), 0);
  }
  for (const std::string& name : named_) unlinkat(dir_, name.c_str(), 0);
  named_.clear();
  InvalidateNameCache();
}

void NewFileSet::KeepNames() {
  named_.clear();
  InvalidateNameCache();
}

std::size_t FilesThatMayBeHeld(std::size_t wanted) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t need = static_cast<rlim_t>(std::min<std::size_t>(wanted, 1 << 24)) + kLeftToOthers;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < need) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? need : std::min(need, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  std::size_t held = wanted;
  if (limit.rlim_cur != RLIM_INFINITY) {
    if (limit.rlim_cur <= kLeftToOthers) return 0;
    held = std::min<std::size_t>(wanted, static_cast<std::size_t>(limit.rlim_cur - kLeftToOthers));
  }
  // The system grows its table of descriptors as they are opened; once the
  // program has more than one thread, each growth waits for every other
  // processor (tens of milliseconds). Grown now, to what will be held, it
  // grows once.
  const rlim_t top = static_cast<rlim_t>(held) + kLeftToOthers - 1;
  if (held > 0 && (limit.rlim_cur == RLIM_INFINITY || top < limit.rlim_cur) && top <= INT_MAX) {
    const int any = open("/", O_PATH | O_CLOEXEC);
    if (any >= 0) {
      if (dup3(any, static_cast<int>(top), O_CLOEXEC) >= 0) close(static_cast<int>(top));
      close(any);
    }
  }
  return held;
}
