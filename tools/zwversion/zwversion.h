// zwversion: restores a project from its history (the folder NAME.VERSIONEN,
// a copy of it in another folder, or a git remote the copy went to) into an
// empty folder: tree, texts and the history itself, so that the workshop
// goes on with it there. With the history alone it lists the snapshots.
#pragma once

#include <string>
#include <vector>

namespace zwversion {

// The whole program: args are the command-line arguments without the
// program name. Returns the exit code: 0 when done, kExitFailed for a
// failure and for a wrong call (the usage text).
int RunZwVersion(const std::vector<std::string>& args);

}  // namespace zwversion
