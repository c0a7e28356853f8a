#include "common/host/scratch_dir.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "common/host/files.h"

bool ScratchDir::Create(std::string_view parent) {
  Remove();
  std::string pattern = ResolvePath(parent.empty() ? std::string_view("./") : parent);
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += ".zweigwerk-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  prefix_ = pattern + '/';
  return true;
}

void ScratchDir::Remove() {
  if (prefix_.empty()) return;
  if (DIR* dir = opendir(prefix_.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((prefix_ + name).c_str());
  }
  rmdir(prefix_.c_str());
  prefix_.clear();
}
