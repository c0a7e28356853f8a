/*
 * Creates a file exclusively, gathers writes in a buffer and removes the file again unless Close
 * comes first. The first failed write sets error_, which turns later writes into nothing until
 * Close reports it. ours_ outlives Close, so Discard can still remove a finished file.
 */
#include "common/host/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/scratch_registry.h"
#include "common/host/signals.h"
#include "common/host/write_all.h"

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

NewFile::~NewFile() {
  if (IsOpen()) Discard();
}

NewFile::Created NewFile::Create(std::string_view path) {
  // A name that exists in another letter case resolves to that spelling,
  // so the exclusive create refuses it as well.
  return Open(ResolvePath(path));
}

NewFile::Created NewFile::CreateExact(std::string_view path) {
  return Open(Cp437ToHostName(NormalizePath(path)));
}

NewFile::Created NewFile::Open(std::string path) {
  if (IsOpen()) Discard();
  // Cleared before the attempt, so a Discard after Exists leaves the other file alone.
  ours_ = false;
  error_ = false;
  buffer_.clear();
  path_ = std::move(path);
  if (path_.empty()) return Created::Failed;
  {
    // One hold spans creation and registration, so no ending signal falls between them.
    EndingSignalsHeld held;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return errno == EEXIST ? Created::Exists : Created::Failed;
    unfinished_ = RegisterUnfinished(path_);
  }
  ours_ = true;
  buffer_.reserve(kBufferSize);
  return Created::Ok;
}

void NewFile::Write(std::string_view bytes) {
  if (!IsOpen() || error_) return;
  // With 200000 bytes buffered, 100000 more exceed 262144: the old ones are flushed first, the new
  // ones buffered.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      buffer_.assign(bytes);
      Flush();
      return;
    }
  }
  buffer_.append(bytes);
}

void NewFile::Flush() {
  if (!error_ && !WriteAll(fd_, buffer_)) error_ = true;
  buffer_.clear();
}

bool NewFile::Close() {
  if (!IsOpen()) return false;
  Flush();
  // A failed close counts as a failed write.
  if (::close(fd_) != 0) error_ = true;
  fd_ = -1;
  UnregisterUnfinished(unfinished_);
  return !error_;
}

void NewFile::Discard() {
  if (IsOpen()) {
    ::close(fd_);
    fd_ = -1;
  }
  {
    EndingSignalsHeld held;
    if (ours_) ::unlink(path_.c_str());
    UnregisterUnfinished(unfinished_);
  }
  // A second Discard must not unlink a later file of the same name.
  ours_ = false;
  buffer_.clear();
}
