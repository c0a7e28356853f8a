// Reading the project's files for the history: whole small files, and texts
// streamed into the history's object store or hashed as git hashes them,
// in pieces, so that a large text never sits whole in memory.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "common/versions/git_handles.h"

namespace versions {

// Reads a file of the file layer (CP437 path, found in any case) whole;
// false when it is not a readable regular file or is larger than limit.
[[nodiscard]] bool ReadWholeFile(std::string_view path, std::string& bytes,
                                 std::size_t limit = 64u << 20);
// The same for a host path.
[[nodiscard]] bool ReadHostFile(const std::string& hostPath, std::string& bytes,
                                std::size_t limit = 64u << 20);

enum class FileRead { Read, Gone, Failed };

// Stores the regular file at hostPath as a blob; id gets its id and st the
// file's state as it was read. Gone when it is no readable regular file
// (any more); Failed when the store could not be written, or the file
// changed its size while it was read.
FileRead StoreFile(git_odb* odb, const std::string& hostPath, git_oid& id, struct stat& st,
                   std::string& detail);
// The blob id of the file, nothing stored.
FileRead HashFile(const std::string& hostPath, git_oid& id, struct stat& st, std::string& detail);

}  // namespace versions
