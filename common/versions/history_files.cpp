/*
 * Reads regular files through one descriptor, in pieces of up to 64 KiB, into a string or a git
 * blob, or has libgit2 hash them. Type and size are taken from the opened descriptor, not from the
 * name, so they belong to the file that is read. The size found at opening is then held against
 * what read really delivers.
 */
#include "common/versions/history_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/host/files.h"

namespace versions {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// Opens a regular file for reading without waiting on a pipe; -1 for
// anything else.
int OpenRegular(const std::string& hostPath, struct stat& st) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadAll(int fd, std::string& bytes, std::size_t limit) {
  bytes.clear();
  char piece[kPiece];
  for (;;) {
    const ssize_t got = read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // Checked again although the caller compared the size: the file may grow meanwhile. On false,
    // bytes may hold the pieces read so far.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return false;
    bytes.append(piece, static_cast<std::size_t>(got));
  }
}

}  // namespace

bool ReadHostFile(const std::string& hostPath, std::string& bytes, std::size_t limit) {
  struct stat st;
  const int fd = OpenRegular(hostPath, st);
  if (fd < 0) return false;
  const bool ok = static_cast<unsigned long long>(st.st_size) <= limit && ReadAll(fd, bytes, limit);
  close(fd);
  return ok;
}

bool ReadWholeFile(std::string_view path, std::string& bytes, std::size_t limit) {
  if (!FileExists(path)) return false;
  return ReadHostFile(ResolvePath(path), bytes, limit);
}

FileRead StoreFile(git_odb* odb, const std::string& hostPath, git_oid& id, struct stat& st,
                   std::string& detail) {
  const int fd = OpenRegular(hostPath, st);
  if (fd < 0) return FileRead::Gone;
  OdbStreamHandle stream;
  if (Make(stream, [&](git_odb_stream** s) {
        // A blob's header, hashed ahead of the content, holds its length, so the size is fixed
        // here and exactly that many bytes must follow.
        return git_odb_open_wstream(s, odb, static_cast<git_object_size_t>(st.st_size),
                                    GIT_OBJECT_BLOB);
      }) != 0) {
    detail = LastGitError();
    close(fd);
    return FileRead::Failed;
  }
  std::vector<char> piece(kPiece);
  long long total = 0;
  bool ok = true;
  for (;;) {
    const ssize_t got = read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      detail = std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    total += got;
    // With a size of 100 and 130 bytes read, the surplus is not written; the check after the loop
    // reports the change. A file that shrank is caught there too.
    if (total > st.st_size) break;
    if (git_odb_stream_write(stream.get(), piece.data(), static_cast<std::size_t>(got)) != 0) {
      detail = LastGitError();
      ok = false;
      break;
    }
  }
  close(fd);
  if (ok && total != st.st_size) {
    detail = hostPath + " hat sich beim Lesen ge\x84ndert";
    ok = false;
  }
  // Only this step puts the object into the store and sets id; a stream freed before it leaves no
  // blob.
  if (ok && git_odb_stream_finalize_write(&id, stream.get()) != 0) {
    detail = LastGitError();
    ok = false;
  }
  return ok ? FileRead::Read : FileRead::Failed;
}

FileRead HashFile(const std::string& hostPath, git_oid& id, struct stat& st, std::string& detail) {
  const int fd = OpenRegular(hostPath, st);
  if (fd < 0) return FileRead::Gone;
  // The file just opened is hashed, whatever comes to stand at its name.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Without a readable /proc the file is hashed by its name instead.
  if (access(path.c_str(), R_OK) != 0) path = hostPath;
  const int rc = git_odb_hashfile(&id, path.c_str(), GIT_OBJECT_BLOB);
  close(fd);
  if (rc != 0) {
    detail = LastGitError();
    // An error while hashing counts as Gone too, with the reason in detail; Failed is not returned
    // here.
    return FileRead::Gone;
  }
  return FileRead::Read;
}

}  // namespace versions
