/*
 * Unpacks one part of a payload in three passes: every matching entry gets its target path, all
 * targets are checked for names already there, and only then are folders, files and links made one
 * after another. Whatever a run creates is noted as it goes, so a failure midway can be undone in
 * reverse order. Regular files go through WriteNewFile, which keeps each one registered as
 * unfinished until its bytes are out.
 */
#include "common/package/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"

namespace package {

namespace {

struct Planned {
  const PayloadEntry* entry;
  std::string path;  // host path of the target
};

// lstat looks at the name itself, so a link whose target is gone counts as present too.
bool Present(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return true;
  // A name in the way of a folder on the path counts as present as well.
  return errno != ENOENT;
}

// Creates path and every missing folder above it; each folder made is
// remembered, so that a failed run can remove it again.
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
  // Until it is whole, a signal that ends the program removes the file.
  int unfinished = -1;
  int fd = -1;
  {
    EndingSignalsHeld held;
    // With signals held, none can end the program between creating the file and registering it.
    // O_EXCL makes an existing name fail here, before the unlink below could reach a file that is
    // not ours.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
    if (fd < 0) return false;
    unfinished = RegisterUnfinished(path);
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // A short write goes on from done; a result of 0 counts as failure, so the loop cannot spin.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  EndingSignalsHeld held;
  if (!ok) unlink(path.c_str());
  UnregisterUnfinished(unfinished);
  return ok;
}

UnpackOutcome UnpackPart(const std::vector<PayloadEntry>& entries, const std::string& prefix,
                         const std::string& folder, const ReportLine& report) {
  const std::string base = AbsoluteFolder(folder);

  std::vector<Planned> plan;
  const std::string lead = prefix.empty() ? std::string() : prefix + "/";
  for (const PayloadEntry& entry : entries) {
    // With lead "a/", "a/x" matches and "ab/x" does not; an entry equal to lead has no name left
    // and is skipped.
    if (entry.path.compare(0, lead.size(), lead) != 0 || entry.path.size() == lead.size()) {
      continue;
    }
    plan.push_back({&entry, ResolveHostPath(base + "/" + entry.path.substr(lead.size()))});
  }

  bool inTheWay = false;
  // Runs through the whole plan even after a hit, so that every file in the way is reported.
  for (const Planned& file : plan) {
    if (Present(file.path)) {
      report("Schon vorhanden: " + Shown(file.path));
      inTheWay = true;
    }
  }
  if (inTheWay) {
    report("Nichts ausgepackt nach " + Shown(base) +
           ": vorhandene Dateien werden nicht \x81"
           "berschrieben.");
    return UnpackOutcome::Refused;
  }

  std::vector<std::string> madeFolders;
  std::vector<std::string> madeFiles;
  bool ok = true;
  for (const Planned& file : plan) {
    const std::size_t slash = file.path.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        !MakeFolders(file.path.substr(0, slash), madeFolders)) {
      report("Fehler: Verzeichnis f\x81r " + Shown(file.path) + " nicht anzulegen.");
      ok = false;
      break;
    }
    // For a link, data holds the target text; symlink fails on an existing name, as WriteNewFile
    // does.
    const bool written = file.entry->link
                             ? symlink(file.entry->data.c_str(), file.path.c_str()) == 0
                             : WriteNewFile(file.path, file.entry->data, file.entry->mode);
    if (!written) {
      report("Fehler: " + Shown(file.path) + " konnte nicht geschrieben werden.");
      ok = false;
      break;
    }
    madeFiles.push_back(file.path);
    report("Geschrieben: " + Shown(file.path));
  }
  if (ok) return UnpackOutcome::Written;

  // Files go first because rmdir takes only empty folders; going backwards removes inner folders
  // before the ones around them.
  for (auto it = madeFiles.rbegin(); it != madeFiles.rend(); ++it) unlink(it->c_str());
  for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) rmdir(it->c_str());
  report("Nichts ausgepackt nach " + Shown(base) + ".");
  return UnpackOutcome::Failed;
}

}  // namespace package
