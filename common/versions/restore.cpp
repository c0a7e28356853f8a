#include "common/versions/restore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/tree_store.h"

namespace versions {

namespace {

RestoreResult Refused(HistoryStatus status, std::string detail = {}) {
  RestoreResult r;
  r.status = status;
  r.detail = std::move(detail);
  return r;
}

// The present is kept first; a restore without that is not done.
bool KeepPresent(History& history, const ProjectState& present, RestoreResult& r) {
  SnapshotResult s = history.Take(present, SnapshotKind::BeforeCommand, kBeforeRestoreName);
  if (!s.Holds()) {
    r.status = s.status == HistoryStatus::Damaged || s.status == HistoryStatus::Locked
                   ? s.status
                   : HistoryStatus::Failed;
    r.detail = s.detail;
    return false;
  }
  r.present = s.id;
  return true;
}

// The first of the names in hostFolder that the replace path refuses (a
// folder or a read-only file there, a folder that cannot be written), asked
// before anything is written, so that such a restore writes nothing rather
// than the files before it; empty when each can be put in place.
std::string FirstRefused(const std::string& hostFolder, const std::vector<std::string>& hostNames) {
  for (const std::string& name : hostNames) {
    FileReplacement probe;
    if (!probe.BeginHostPath(hostFolder + name)) return name;
  }
  return {};
}

// The same for the project's own files, as a save writes them.
bool TreeReplaceable(const ProjectPlace& place) {
  for (const char* extension : {".tre", ".tin", ".trb", ".tib"}) {
    FileReplacement probe;
    if (!probe.Begin(place.folder + place.name + extension)) return false;
  }
  return true;
}

RestoreResult Unwritable(const std::string& hostName) {
  return Refused(HistoryStatus::Failed, Cp437ToUtf8(HostTextToCp437(hostName)));
}

}  // namespace

RestoreResult WriteSnapshotFiles(const History& history, const std::string& id,
                                 const std::string& hostFolder,
                                 const std::vector<std::string>& hostNames) {
  // Each file goes into the folder itself, never beside or below it.
  for (const std::string& name : hostNames) {
    if (!PlainSnapshotName(name)) return Refused(HistoryStatus::Damaged);
  }
  const HistoryStatus checked = history.Check(id, hostNames);
  if (checked != HistoryStatus::Ok) return Refused(checked);
  if (const std::string refused = FirstRefused(hostFolder, hostNames); !refused.empty()) {
    return Unwritable(refused);
  }
  RestoreResult r;
  ReplacementBatch batch;
  auto commit = [&] {
    const std::size_t before = batch.Size();
    const std::size_t done = batch.Commit();
    r.written += done;
    return done == before;
  };
  for (const std::string& name : hostNames) {
    std::string bytes;
    if (history.ReadFile(id, name, bytes) != HistoryStatus::Ok)
      return Refused(HistoryStatus::Damaged);
    FileReplacement out;
    if (!out.BeginHostPath(hostFolder + name) || !out.Write(bytes) || !batch.Add(out)) {
      // The files of this group stay as they are (the batch drops them).
      r.status = HistoryStatus::Failed;
      r.detail = Cp437ToUtf8(HostTextToCp437(name));
      return r;
    }
    if (batch.Full() && !commit()) {
      r.status = HistoryStatus::Failed;
      return r;
    }
  }
  if (!commit()) {
    r.status = HistoryStatus::Failed;
    return r;
  }
  InvalidateNameCache();
  r.status = HistoryStatus::Ok;
  return r;
}

RestoreResult RestoreTexts(History& history, const ProjectState& present, const std::string& id,
                           const std::vector<std::string>& hostNames) {
  const HistoryStatus checked = history.Check(id, hostNames);
  if (checked != HistoryStatus::Ok) return Refused(checked);
  const std::string folder = HostFolder(history.Place());
  if (const std::string refused = FirstRefused(folder, hostNames); !refused.empty()) {
    return Unwritable(refused);
  }
  RestoreResult r;
  if (!KeepPresent(history, present, r)) return r;
  RestoreResult w = WriteSnapshotFiles(history, id, folder, hostNames);
  w.present = r.present;
  return w;
}

RestoreResult RestoreProject(History& history, const ProjectState& present, const std::string& id) {
  const ProjectPlace& place = history.Place();
  std::vector<std::string> names;
  HistoryStatus listed = history.FileNames(id, names);
  if (listed != HistoryStatus::Ok) return Refused(listed);
  const std::string treeName = TreeFileName(place), levelName = LevelFileName(place);
  std::vector<std::string> texts;
  bool hasTree = false, hasLevels = false;
  for (const std::string& n : names) {
    if (n == treeName) {
      hasTree = true;
    } else if (n == levelName) {
      hasLevels = true;
    } else {
      texts.push_back(n);
    }
  }
  if (!hasTree || !hasLevels) return Refused(HistoryStatus::Damaged, "ohne Baum");
  const HistoryStatus checked = history.Check(id, names);
  if (checked != HistoryStatus::Ok) return Refused(checked);
  // Nothing is written when a text or the tree could not be.
  if (const std::string refused = FirstRefused(HostFolder(place), texts); !refused.empty()) {
    return Unwritable(refused);
  }
  if (!TreeReplaceable(place)) return Unwritable(treeName);
  RestoreResult r;
  if (!KeepPresent(history, present, r)) return r;

  // The tree goes through the project's own reader and writer: files that
  // do not load are not written, and the pair on disk becomes the backups.
  std::string tre, tin;
  if (history.ReadFile(id, treeName, tre) != HistoryStatus::Ok ||
      history.ReadFile(id, levelName, tin) != HistoryStatus::Ok) {
    return Refused(HistoryStatus::Damaged);
  }
  const std::string scratch = place.folder + Cp437UpperCase(place.name) + kHistorySuffix + "/";
  const std::string scratchTre = scratch + "wiederherstellen.tre";
  const std::string scratchTin = scratch + "wiederherstellen.tin";
  // Scratch files of the history's own, written under their own names:
  // a link there (the history came from elsewhere) is removed, never
  // written through.
  const std::string hostTre = ResolvePath(scratchTre), hostTin = ResolvePath(scratchTin);
  for (const std::string& name : {hostTre, hostTin}) {
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(name.c_str());
  }
  FileReplacement a, b;
  if (!a.BeginOwnFile(hostTre, 0600) || !a.Write(tre) || !b.BeginOwnFile(hostTin, 0600) ||
      !b.Write(tin) || !CommitTogether({&a, &b})) {
    r.status = HistoryStatus::Failed;
    return r;
  }
  TreeStoreHandle tree = TreeCreate();
  const bool loaded =
      tree != nullptr && LoadTopicFiles(tree.get(), scratchTre, scratchTin, tree->root);
  DeleteFile(scratchTre);
  DeleteFile(scratchTin);
  if (!loaded) {
    r.status = HistoryStatus::Damaged;
    r.detail = "Baum nicht lesbar";
    return r;
  }

  RestoreResult w = WriteSnapshotFiles(history, id, HostFolder(place), texts);
  w.present = r.present;
  if (w.Done()) {
    if (tree->root->firstChild != nullptr) {
      if (SaveTopics(tree.get(), place.folder + place.name, tree->root->firstChild)) {
        w.written += 2;
      } else {
        w.status = HistoryStatus::Failed;
      }
    }
  }
  return w;
}

}  // namespace versions
