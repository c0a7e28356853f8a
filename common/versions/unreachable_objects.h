// Takes back the room of objects the history no longer holds: what a
// snapshot that did not land stored, and what thinning dropped. Of the
// objects named, the loose ones that no branch or tag reaches are removed,
// so that a snapshot failing on a full disk leaves no space taken behind
// and thinning gives the space of the snapshots it drops.
#pragma once

#include <git2.h>

#include <cstddef>
#include <string>
#include <vector>

namespace versions {

// Removes the loose files of those candidates that no ref of repo reaches
// (through commits, their parents and their trees). Objects it cannot tell
// about (a ref or an object that cannot be read) are all kept. Returns how
// many went.
std::size_t RemoveUnreachableLoose(git_repository* repo, const std::vector<git_oid>& candidates);

// Appends a commit, its tree and everything in that tree to objects (what
// a commit that goes out of the history may leave unreached).
void AppendObjectsOfCommit(git_repository* repo, const git_oid& commit,
                           std::vector<git_oid>& objects);

}  // namespace versions
