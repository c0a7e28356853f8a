/*
 * Keeps bytes in a temporary file that has no name in its folder, gathering small writes in a
 * buffer of less than 256 KB. Create comes first; Write then fills the buffer, and Flush must run
 * before ReadAt or Rewind, since buffered bytes are not in the file yet. The first failed write
 * sets failed_, which stops further writing until Create starts afresh.
 */
#include "common/host/anonymous_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "common/host/file_replace.h"
#include "common/host/signals.h"
#include "common/host/write_all.h"

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// O_TMPFILE where the folder's file system has it; else a named file that
// loses its name at once (the ending signals held back meanwhile, so that
// no name is left behind).
int OpenNameless(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = dir + (dir.back() == '/' ? "" : "/") + ".zweigwerk-XXXXXX";
  EndingSignalsHeld held;
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

}  // namespace

AnonymousFile::~AnonymousFile() {
  if (fd_ >= 0) close(fd_);
}

bool AnonymousFile::Create(const std::string& hostFolder) {
  if (fd_ >= 0) close(fd_);
  failed_ = false;
  size_ = 0;
  buffer_.clear();
  fd_ = OpenNameless(hostFolder);
  if (fd_ < 0) {
    const char* tmp = getenv("TMPDIR");
    fd_ = OpenNameless(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  }
  return fd_ >= 0;
}

void AnonymousFile::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) {
    failed_ = true;
    return;
  }
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() < kBufferSize) {
    buffer_.append(bytes);
    return;
  }
  // What is buffered goes out first, so that the bytes keep their order; a piece of 256 KB or more
  // then bypasses the buffer.
  if (!Flush()) return;
  if (bytes.size() < kBufferSize) {
    buffer_.append(bytes);
    return;
  }
  if (!WriteAll(fd_, bytes)) failed_ = true;
}

bool AnonymousFile::Flush() {
  if (failed_ || fd_ < 0) return false;
  const bool written = WriteAll(fd_, buffer_);
  if (!written) failed_ = true;
  buffer_.clear();
  return written;
}

long long AnonymousFile::ReadAt(std::uint64_t offset, void* to, std::size_t n) const {
  if (fd_ < 0) return -1;
  for (;;) {
    // A read broken off by a signal is tried again; pread leaves the descriptor's own offset
    // alone.
    const ssize_t got = pread(fd_, to, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool AnonymousFile::Rewind() {
  return fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0;
}
