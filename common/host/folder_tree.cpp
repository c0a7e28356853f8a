#include "common/host/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/files.h"

namespace {

std::string foreignFolder;

constexpr auto kPollInterval = std::chrono::milliseconds(40);
// Entries read between two looks at the clock.
constexpr std::size_t kClockEntries = 32;

// The sub-folder names of one folder, kept per depth and reused, so that a
// walk allocates nothing per entry once the buffers have grown.
struct Level {
  std::string names;                  // each name followed by a NUL
  std::vector<std::uint32_t> starts;  // where each name begins in names
  void Clear() {
    names.clear();
    starts.clear();
  }
  const char* Name(std::size_t i) const { return names.data() + starts[i]; }
};

class Walker {
 public:
  Walker(std::size_t maxPath, const FolderVisitor& visit, const FolderWalkStop& stop)
      : maxPath_(maxPath), visit_(visit), stop_(stop), lastPoll_(Clock::now()) {}

  bool Run(std::string_view root) {
    int fd = open(ResolvePath(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return true;
    }
    device_ = st.st_dev;
    path_.assign(root);
    if (path_.empty() || path_.back() != '/') path_ += '/';
    Folder(fd, 1);
    return !stopped_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Counts one unit of work and polls the stop test when it is due.
  void Tick(bool folderStart) {
    ++sincePoll_;
    bool due = sincePoll_ >= kFolderWalkPollEntries;
    if (!due && (folderStart || sincePoll_ % kClockEntries == 0))
      due = Clock::now() - lastPoll_ >= kPollInterval;
    if (!due) return;
    sincePoll_ = 0;
    lastPoll_ = Clock::now();
    if (stop_ && stop_()) stopped_ = true;
  }

  // Reads the sub-folder names of the open folder d into level, sorted, in
  // CP437; a name that is not UTF-8 or holds a character CP437 lacks cannot
  // be shown or given back, and is left out with everything below it.
  void ReadNames(DIR* d, Level& level) {
    level.Clear();
    const int fd = dirfd(d);
    const std::size_t room = maxPath_ > path_.size() ? maxPath_ - path_.size() : 0;
    while (dirent* e = readdir(d)) {
      Tick(false);
      if (stopped_) return;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      bool isFolder = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        isFolder = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (!isFolder || !HostNameToCp437(name, cp437_)) continue;
      if (cp437_.size() > room) continue;
      level.starts.push_back(static_cast<std::uint32_t>(level.names.size()));
      level.names.append(cp437_.c_str(), cp437_.size() + 1);
    }
    std::sort(level.starts.begin(), level.starts.end(), [&level](std::uint32_t a, std::uint32_t b) {
      return std::strcmp(level.names.data() + a, level.names.data() + b) < 0;
    });
  }

  // True when the open sub-folder fd may be entered: same file system.
  bool SameFileSystem(int fd) const {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != device_) return false;
    if (!foreignFolder.empty() && std::string_view(path_) == foreignFolder) return false;
    return true;
  }

  // Walks the open folder fd (taken over) whose path is path_ with a final
  // "/"; its sub-folders are at the given depth.
  void Folder(int fd, int depth) {
    Tick(true);
    if (stopped_) {
      close(fd);
      return;
    }
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
      close(fd);
      return;
    }
    if (levels_.size() < static_cast<std::size_t>(depth)) levels_.resize(depth);
    Level& level = levels_[depth - 1];  // a deque keeps references on growth
    ReadNames(d, level);
    const std::size_t base = path_.size();
    const std::size_t count = stopped_ ? 0 : level.starts.size();
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      const char* name = level.Name(i);
      path_.append(name);
      FolderVisit v;
      v.depth = depth;
      v.last = i + 1 == count;
      v.name = std::string_view(path_).substr(base);
      v.path = path_;
      if (!visit_(v)) {
        stopped_ = true;
        break;
      }
      int sub = openat(dirfd(d), Cp437ToHostName(name).c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        if (SameFileSystem(sub)) {
          path_ += '/';
          Folder(sub, depth + 1);
        } else {
          close(sub);
        }
      }
      path_.resize(base);
    }
    closedir(d);
  }

  std::size_t maxPath_;
  const FolderVisitor& visit_;
  const FolderWalkStop& stop_;
  dev_t device_ = 0;
  std::string path_;   // CP437
  std::string cp437_;  // a name being converted
  std::deque<Level> levels_;
  bool stopped_ = false;
  std::size_t sincePoll_ = 0;
  Clock::time_point lastPoll_;
};

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0) return "/";
  std::string path = home;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "/";
  return HostTextToCp437(path);
}

bool WalkFolderTree(std::string_view root, std::size_t maxPath, const FolderVisitor& visit,
                    const FolderWalkStop& stop) {
  Walker walker(maxPath, visit, stop);
  return walker.Run(root);
}

void SetForeignFolderForTests(std::string_view path) {
  foreignFolder.assign(path);
}
