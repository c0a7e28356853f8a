// zwcopy: copies a project (NAME.TRE, NAME.TIN) and every file linked from
// its topics from the current directory into another directory, with one
// progress line per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/project/tree_store.h"

namespace zwcopy {

constexpr std::size_t kCopyBufferSize = 65521;

// The block every copy reads through, counted against the heap budget while
// the object lives.
class CopyBuffer {
 public:
  // Takes the block when one free block of its size is there (without the
  // reserve); Ready() tells.
  CopyBuffer();
  ~CopyBuffer();
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
  bool Ready() const { return bytes_ != nullptr; }
  uint8_t* Bytes() const { return bytes_; }

 private:
  uint8_t* bytes_ = nullptr;
};

// Copies source to target (replacing it) through the buffer. A target that
// is the source file itself is refused, so the source is never truncated.
// True after a complete copy.
[[nodiscard]] bool CopyFile(const std::string& source, const std::string& target,
                            const CopyBuffer& buffer);

// How a copy run ended.
enum class CopyEnd {
  kComplete,  // every file copied
  kStopped,   // a key stopped the walk, or a copy failed
  kNoMemory,  // no memory for the copy buffer: nothing copied (and said so)
};
// Copies the linked files of the loaded tree in pre-order, then name.tre and
// name.tin (as NAME.TRE and NAME.TIN, upper case whatever the case typed),
// into targetDir (ending in "/" or "\").
[[nodiscard]] CopyEnd CopyRun(TreeStore tree, const std::string& name,
                              const std::string& targetDir);

// The whole program: args are the command-line arguments without the
// program name. Returns the exit code: 0, or kExitFailed when the copy
// failed or was stopped, the project could not be loaded or the call was
// wrong.
int RunZwCopy(const std::vector<std::string>& args);

}  // namespace zwcopy
