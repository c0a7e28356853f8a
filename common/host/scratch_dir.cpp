/*
 * Makes a uniquely named hidden folder, moves finished files out of it and deletes what is left.
 * Create keeps the path twice, in host bytes for system calls and in CP437 for callers. An empty
 * hostPrefix_ means there is no folder, so MoveOut fails and Remove does nothing.
 */
#include "common/host/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/scratch_registry.h"
#include "common/host/signals.h"

bool ScratchDir::Create(std::string_view parent) {
  Remove();
  std::string pattern = ResolvePath(parent.empty() ? std::string_view("./") : parent);
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += ".zweigwerk-XXXXXX";
  // Held from before the folder exists until it is registered, so no ending signal falls between
  // and leaves it behind.
  EndingSignalsHeld held;
  if (mkdtemp(pattern.data()) == nullptr) return false;
  hostPrefix_ = pattern + '/';
  prefix_ = HostTextToCp437(hostPrefix_);
  unfinished_ = RegisterUnfinished(pattern, true);
  return true;
}

bool ScratchDir::MoveOut(std::string_view name, std::string_view target) const {
  if (hostPrefix_.empty()) return false;
  const std::string from = hostPrefix_ + Cp437ToHostName(NormalizePath(name));
  const std::string to = Cp437ToHostName(NormalizePath(target));
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean the no-replace rename is not supported; other errors, such as EEXIST
  // for a taken target, are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Without that rename a hard link is the step that refuses an existing name.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

void ScratchDir::Remove() {
  if (hostPrefix_.empty()) return;
  if (DIR* dir = opendir(hostPrefix_.c_str())) {
    // Names are gathered first so that the folder does not change while readdir walks it.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((hostPrefix_ + name).c_str());
  }
  EndingSignalsHeld held;
  rmdir(hostPrefix_.c_str());
  UnregisterUnfinished(unfinished_);
  hostPrefix_.clear();
  prefix_.clear();
}
