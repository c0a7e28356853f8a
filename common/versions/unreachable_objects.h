// Takes back what a snapshot that did not land wrote: of the objects it
// stored, the loose ones that no branch or tag reaches are removed, so that
// a snapshot failing on a full disk leaves no space taken behind.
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

}  // namespace versions
