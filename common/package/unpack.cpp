#include "common/package/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/host/scratch_registry.h"
#include "common/host/signals.h"
#include "common/host/write_all.h"

namespace package {

namespace {

struct Planned {
  const PayloadEntry* entry;
  std::vector<std::string> names;  // below the folder, each as found on disk in any case
  std::string path;                // host path of the target
};

std::vector<std::string> SplitNames(const std::string& path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The entry's names below base in the spelling found on disk: an existing
// file or folder of the name in another letter case is the one meant.
std::vector<std::string> NamesOnDisk(const std::string& base, const std::string& relative) {
  const std::string lead = base == "/" ? base : base + "/";
  const std::string resolved = ResolveHostPath(lead + relative);
  std::vector<std::string> names = SplitNames(relative);
  if (resolved.compare(0, lead.size(), lead) == 0) {
    std::vector<std::string> found = SplitNames(resolved.substr(lead.size()));
    if (found.size() == names.size()) names = std::move(found);
  }
  return names;
}

// The first name on the way to the target that is in the way, checked level
// by level without following a link: the target itself when it exists in
// any form, a folder on the way that is no folder (a link to one included).
// Empty when the way is free.
std::string InTheWay(const std::string& base, const std::vector<std::string>& names) {
  std::string path = base == "/" ? std::string() : base;
  for (std::size_t i = 0; i < names.size(); ++i) {
    path += "/" + names[i];
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : path;
    if (i + 1 == names.size() || !S_ISDIR(st.st_mode)) return path;
  }
  return std::string();
}

// Creates path and every missing folder above it; each folder made is
// remembered, so that a failed run can remove it again. The path is the
// folder named to the unpacking: links on it are the user's and followed.
bool MakeFolders(const std::string& path, std::vector<std::string>& made) {
  // A prefix ends before each '/' and at the full length: "/a/b" yields "/a", then "/a/b".
  // Starting at 1 skips the empty prefix before a leading '/'.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    struct stat st;
    if (stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (mkdir(prefix.c_str(), 0777) != 0) return false;
    made.push_back(prefix);
  }
  return true;
}

std::string Shown(const std::string& hostPath) {
  return Utf8ToCp437(hostPath);
}

// Writes the new file name in the folder dirFd (AT_FDCWD: name is a path);
// fullPath is its host path, removed should the program end before the
// file is whole.
bool WriteNewFileAt(int dirFd, const std::string& name, const std::string& fullPath,
                    const std::string& bytes, unsigned mode) {
  int unfinished = -1;
  int fd = -1;
  {
    EndingSignalsHeld held;
    fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                mode & 0777);
    if (fd < 0) return false;
    unfinished = RegisterUnfinished(fullPath);
  }
  bool ok = WriteAll(fd, bytes);
  if (close(fd) != 0) ok = false;
  EndingSignalsHeld held;
  if (!ok) unlinkat(dirFd, name.c_str(), 0);
  UnregisterUnfinished(unfinished);
  return ok;
}

// The folders below the unpacking's folder, each opened once and entered by
// its descriptor, never through a link; and what this run made in them, so
// that a failed run can take it away again.
class FolderWalk {
 public:
  explicit FolderWalk(int baseFd) : baseFd_(baseFd) {}
  ~FolderWalk() {
    for (const auto& [path, fd] : folders_) close(fd);
    close(baseFd_);
  }
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  // The folder that holds the last of names, made where it is missing;
  // -1 when a name on the way is no folder (or a link).
  int FolderFor(const std::vector<std::string>& names) {
    int dir = baseFd_;
    std::string key;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      key += "/" + names[i];
      if (const auto it = folders_.find(key); it != folders_.end()) {
        dir = it->second;
        continue;
      }
      if (mkdirat(dir, names[i].c_str(), 0777) == 0) {
        made_.push_back({dir, names[i], true});
      } else if (errno != EEXIST) {
        return -1;
      }
      const int fd = openat(dir, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return -1;
      folders_[key] = fd;
      dir = fd;
    }
    return dir;
  }
  void Written(int dir, const std::string& name) { made_.push_back({dir, name, false}); }
  // Removes what this run made, the latest first.
  void TakeBack() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      unlinkat(it->dir, it->name.c_str(), it->folder ? AT_REMOVEDIR : 0);
    }
    made_.clear();
  }

 private:
  struct Item {
    int dir;
    std::string name;
    bool folder;
  };
  int baseFd_;
  std::map<std::string, int> folders_;  // "/a/b" below the base -> its descriptor
  std::vector<Item> made_;
};

}  // namespace

std::string AbsoluteFolder(const std::string& folder) {
  std::string path = ResolveHostPath(folder);
  // Joined without a separator, so this relies on CurrentHostDir ending in '/'.
  if (path.empty() || path.front() != '/') path = CurrentHostDir() + path;
  std::error_code ec;
  // canonical needs the whole path to exist. For a folder still to be created, ".." parts are
  // taken out by text alone, without following links.
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  path = ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode) {
  return WriteNewFileAt(AT_FDCWD, path, path, bytes, mode);
}

bool ReadOwnPayload(std::vector<PayloadEntry>& entries, const std::string& none,
                    const ReportLine& report) {
  const PayloadStatus status = ReadPayload("/proc/self/exe", entries);
  if (status == PayloadStatus::Damaged) {
    report(
        "Fehler: Dieses Programm ist besch\x84"
        "digt; nichts ausgepackt.");
    return false;
  }
  if (status != PayloadStatus::Ok || entries.empty()) {
    report(none);
    return false;
  }
  return true;
}

UnpackOutcome UnpackPart(const std::vector<PayloadEntry>& entries, const std::string& prefix,
                         const std::string& folder, const ReportLine& report) {
  const std::string base = AbsoluteFolder(folder);
  const std::string nothing = "Nichts ausgepackt nach " + Shown(base);

  std::vector<Planned> plan;
  const std::string lead = prefix.empty() ? std::string() : prefix + "/";
  for (const PayloadEntry& entry : entries) {
    if (entry.path.compare(0, lead.size(), lead) != 0 || entry.path.size() == lead.size()) {
      continue;
    }
    Planned file{&entry, NamesOnDisk(base, entry.path.substr(lead.size())), base};
    for (const std::string& name : file.names) file.path += "/" + name;
    if (base == "/") file.path.erase(0, 1);
    plan.push_back(std::move(file));
  }

  // Checked before anything is written: the part is written whole or not
  // at all.
  bool rejected = false;
  bool inTheWay = false;
  std::set<std::string> reported;
  for (const Planned& file : plan) {
    if (!file.entry->intact) {
      report(
          "Besch\x84"
          "digt: " +
          Shown(file.path));
      rejected = true;
    }
    if (file.entry->link && !IsPlainRelativePath(file.entry->data)) {
      report(
          "Verweis nach au\xE1"
          "en: " +
          Shown(file.path) + " -> " + Shown(file.entry->data));
      rejected = true;
    }
    const std::string taken = InTheWay(base, file.names);
    if (!taken.empty() && reported.insert(taken).second) {
      report("Schon vorhanden: " + Shown(taken));
      inTheWay = true;
    }
  }
  if (rejected) {
    report(nothing + ".");
    return UnpackOutcome::Rejected;
  }
  if (inTheWay) {
    report(nothing +
           ": vorhandene Dateien werden nicht \x81"
           "berschrieben.");
    return UnpackOutcome::Refused;
  }
  if (plan.empty()) return UnpackOutcome::Written;

  std::vector<std::string> madeAbove;
  bool ok = true;
  int baseFd = -1;
  if (MakeFolders(base, madeAbove)) {
    baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (baseFd < 0) {
    report("Fehler: Verzeichnis " + Shown(base) + " nicht anzulegen.");
    ok = false;
  }
  if (ok) {
    FolderWalk walk(baseFd);
    for (const Planned& file : plan) {
      const int dir = walk.FolderFor(file.names);
      if (dir < 0) {
        report("Fehler: Verzeichnis f\x81r " + Shown(file.path) + " nicht anzulegen.");
        ok = false;
        break;
      }
      const std::string& name = file.names.back();
      const bool written =
          file.entry->link
              ? symlinkat(file.entry->data.c_str(), dir, name.c_str()) == 0
              : WriteNewFileAt(dir, name, file.path, file.entry->data, file.entry->mode);
      if (!written) {
        report("Fehler: " + Shown(file.path) + " konnte nicht geschrieben werden.");
        ok = false;
        break;
      }
      walk.Written(dir, name);
      report("Geschrieben: " + Shown(file.path));
    }
    if (!ok) walk.TakeBack();
  }
  if (ok) return UnpackOutcome::Written;

  for (auto it = madeAbove.rbegin(); it != madeAbove.rend(); ++it) rmdir(it->c_str());
  report(nothing + ".");
  return UnpackOutcome::Failed;
}

}  // namespace package
