/*
 * Moves fixed-size records between the caller and a file. Reading copies them out of a buffer that
 * Fill refills; writing passes them to a file replacement that Close commits or drops. Both share
 * error_, which keeps a failure until the next OpenRead or Create, so that Close can still report
 * it.
 */
#include "common/host/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/host/files.h"

namespace {

constexpr std::size_t kRecordBufferSize = 64 * 1024;

}  // namespace

// ---------------------------------------------------------------- RecordFile

RecordFile::~RecordFile() {
  // Discard comes first, because Close would commit a created file that is still open.
  out_.Discard();  // a created file not closed is dropped
  Close();
}

bool RecordFile::OpenRead(std::string_view path, std::size_t recordSize) {
  Close();
  error_ = false;
  size_ = recordSize;
  // With a size of 0, Read would report success forever without moving on.
  if (recordSize == 0) return false;
  struct stat st;
  fd_ = OpenFdRead(path, st);
  if (fd_ < 0) return false;
  buffer_.resize(kRecordBufferSize);
  pos_ = len_ = 0;
  return true;
}

bool RecordFile::Create(std::string_view path, std::size_t recordSize) {
  Close();
  error_ = false;
  size_ = recordSize;
  if (recordSize == 0) return false;
  return out_.Begin(path);
}

bool RecordFile::Fill() {
  pos_ = len_ = 0;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = true;
    if (n <= 0) return false;
    len_ = static_cast<std::size_t>(n);
    return true;
  }
}

bool RecordFile::Read(void* record) {
  if (fd_ < 0) {
    error_ = true;
    return false;
  }
  auto* out = static_cast<char*>(record);
  std::size_t got = 0;
  while (got < size_) {
    // A record may span refills: with 100-byte records and a full buffer of 65536 bytes, number
    // 656 takes its first 36 bytes from this buffer and 64 from the next.
    if (pos_ == len_ && !Fill()) break;
    const std::size_t n = std::min(size_ - got, len_ - pos_);
    std::memcpy(out + got, buffer_.data() + pos_, n);
    pos_ += n;
    got += n;
  }
  if (got == size_) return true;
  if (got != 0) error_ = true;  // a short record (a read error is set by Fill)
  return false;
}

bool RecordFile::Write(const void* record) {
  if (!out_.Active() || !out_.Write(record, size_)) {
    error_ = true;
    return false;
  }
  return true;
}

bool RecordFile::AtEnd() {
  if (fd_ < 0) return true;
  // Refills only a used-up buffer, so the bytes fetched here stay for the next Read.
  return pos_ == len_ && !Fill();
}

bool RecordFile::Close() {
  if (out_.Active()) {
    if (error_ || out_.Failed()) {
      out_.Discard();
      error_ = true;
    } else if (!out_.Commit()) {
      error_ = true;
    }
    return !error_;
  }
  if (fd_ < 0) return !error_;
  if (close(fd_) != 0) error_ = true;
  fd_ = -1;
  buffer_ = {};
  pos_ = len_ = 0;
  return !error_;
}
