// zwcopy: copies a project (NAME.TRE, NAME.TIN) and every file linked from
// its topics from the current directory into another directory, with one
// progress line per file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/project/tree_store.h"

namespace zwcopy {

constexpr std::size_t kCopyBufferSize = 65521;

// Set by every CopyFile: false after a complete copy, true otherwise.
extern bool CopyFailed;

// Copies source to target (replacing it) through the copy buffer, which must
// be allocated (CopyRun does). A target that is the source file itself is
// refused, so the source is never truncated.
void CopyFile(const std::string& source, const std::string& target);

// Copies the linked files of the loaded tree in pre-order, then name.tre and
// name.tin (as NAME.TRE and NAME.TIN, upper case whatever the case typed), into targetDir (ending
// in "/" or "\"). Returns true when the walk was stopped by a key or a copy failed; without memory
// for the copy buffer it says so, copies nothing, sets CopyFailed and returns false.
bool CopyRun(TreeStore tree, const std::string& name, const std::string& targetDir);

// The whole program: args are the command-line arguments without the
// program name. Returns the exit code: 0, or kExitFailed when the copy
// failed or was stopped, the project could not be loaded or the call was
// wrong.
int RunZwCopy(const std::vector<std::string>& args);

// Program-start state. For tests.
void ResetZwCopy();

}  // namespace zwcopy
