// The history of a project: snapshots of its tree and of every linked text,
// kept as the commits of a git repository of the project's own, in the
// folder NAME.VERSIONEN beside the project files (a bare repository: it has
// no working tree, and nothing in the project's folder is read or written
// through git). The commits form one line on the branch "versionen", the
// newest at its tip; a snapshot the user names is also a tag. Every text
// is stored once by its contents, so unchanged texts cost nothing.
//
// A snapshot holds NAME.TRE and NAME.TIN (the tree as the caller gives it)
// and every linked text that is a readable file, under its name as found
// on disk. Taking one reads the project's files and never writes them; a
// snapshot that fails leaves the history as it was.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/project/tree_store.h"
#include "common/versions/git_handles.h"

namespace versions {

// A name a snapshot may hold a file under: one plain name of a file, no
// folder in it ("/", "\\"), not "." or "..". A snapshot with any other
// name (only a history made by hand can have one) is damaged: nothing of
// it is written.
bool PlainSnapshotName(std::string_view name);

// The history folder's name is the project's name followed by this.
inline constexpr char kHistorySuffix[] = ".VERSIONEN";
inline constexpr char kBranchRef[] = "refs/heads/versionen";

// Where a project lives: the folder prefix of the file layer (CP437, empty
// or ending in "/" or "\") and the project's name (CP437).
struct ProjectPlace {
  std::string folder;
  std::string name;
};

// The host path of the project's folder, "" or ending in "/".
std::string HostFolder(const ProjectPlace& place);
// The host path of the project's history folder (found in any letter case).
std::string HistoryPath(const ProjectPlace& place);
// The names the tree files have in a snapshot: NAME.TRE and NAME.TIN in
// upper case, spelt for the host.
std::string TreeFileName(const ProjectPlace& place);
std::string LevelFileName(const ProjectPlace& place);

// The present state of a project as a snapshot takes it: the tree's two
// files as bytes and the names of its linked texts.
struct ProjectState {
  std::string tre, tin;
  std::vector<std::string> texts;  // linked names (CP437), each once, in tree order
};
// The tree held in memory, from firstTopic (nullptr: no topic) on.
ProjectState StateOfTree(const TreeNode* firstTopic);
// The tree as its files on disk hold it; false when they cannot be read or
// do not load.
[[nodiscard]] bool StateOnDisk(const ProjectPlace& place, ProjectState& state);

enum class SnapshotKind : uint8_t {
  Saved,          // at a save of the project
  BeforeCommand,  // before a command that changes many texts
  AtEnd,          // when the program ends
  Named,          // named by the user: a tag
};

enum class HistoryStatus : uint8_t {
  Ok,
  Unchanged,  // nothing changed since the last snapshot; none was taken
  NoHistory,  // the project has no history (yet)
  Damaged,    // the history cannot be read as it should
  Failed,     // writing failed (full disk, read-only folder)
  NotFound,   // no such snapshot or file in it
  Locked,     // another program writes the history, or a lock file it may
              // hold blocks it (detail: what, in host bytes)
};

struct [[nodiscard]] SnapshotResult {
  HistoryStatus status = HistoryStatus::Failed;
  std::string id;      // the snapshot that holds the present (also when Unchanged)
  std::string detail;  // libgit2's or the system's words for a failure
  bool Holds() const { return status == HistoryStatus::Ok || status == HistoryStatus::Unchanged; }
};

struct SnapshotInfo {
  std::string id;    // commit id, 40 hex digits
  int64_t time = 0;  // seconds since 1970
  int offset = 0;    // minutes east of UTC where it was taken
  std::string name;  // CP437: the name typed, or what it was taken for
  bool named = false;
  std::string tag;  // the tag of a named snapshot
};

// One file of a snapshot that is not as it is now. The tree's files count
// as changed only when more than the places the editor left its texts at
// changed.
struct FileDifference {
  std::string hostName;  // its name on disk and in the snapshot
  std::string name;      // the same in CP437, for the screen
  bool inSnapshot = false, inPresent = false;
  bool treeFile = false;  // NAME.TRE or NAME.TIN
};

// Thinning of automatic snapshots: the newest `keepAll` are kept, of older
// ones the newest of each day. Named snapshots are always kept.
struct ThinningRule {
  std::size_t keepAll = 50;
};

class History {
 public:
  History() = default;

  // Opens the history of the project at place. With create, a project that
  // has none gets an empty one. NoHistory when there is none (and create is
  // false), Damaged when the folder is not a repository that can be read,
  // Failed when one cannot be made.
  [[nodiscard]] static HistoryStatus Open(const ProjectPlace& place, bool create, History& out,
                                          std::string* detail = nullptr);
  // Opens the history in the folder hostPath (a host path) for the project
  // at place; never makes one.
  [[nodiscard]] static HistoryStatus OpenPath(const std::string& hostPath,
                                              const ProjectPlace& place, History& out,
                                              std::string* detail = nullptr);
  bool IsOpen() const { return repo_ != nullptr; }
  git_repository* Repo() const { return repo_.get(); }
  const ProjectPlace& Place() const { return place_; }
  // The history folder: a host path with a final "/".
  const std::string& Folder() const { return path_; }

  // Takes a snapshot of state. name is what the snapshot is shown with
  // (CP437). Automatic kinds take none when nothing changed since the last
  // one (Unchanged, with the last one's id). With onlyTexts, only the tree
  // and those texts are read: the others are held as the last snapshot
  // held them. Written under the history's lock (history_lock.h): Locked
  // when another program of ours writes it and does not finish within
  // moments, or when a lock file of the branch that may be another
  // program's stands (the detail names it).
  SnapshotResult Take(const ProjectState& state, SnapshotKind kind, std::string_view name,
                      const std::vector<std::string>* onlyTexts = nullptr);

  // The snapshots, newest first. Damaged when the line breaks off at a
  // snapshot that cannot be read (those before it are listed).
  [[nodiscard]] HistoryStatus List(std::vector<SnapshotInfo>& out) const;

  // The files in which the snapshot id differs from state and the texts on
  // disk, in the order of the snapshot's names; tree files first.
  [[nodiscard]] HistoryStatus Differences(const std::string& id, const ProjectState& state,
                                          std::vector<FileDifference>& out);
  // The number of texts (tree files not counted) in which each snapshot
  // differs from state, and whether its tree does; one pass over the
  // present for all of them.
  struct DifferenceCount {
    int texts = -1;  // -1: the snapshot cannot be read
    bool tree = false;
  };
  [[nodiscard]] HistoryStatus CountDifferences(const std::vector<SnapshotInfo>& snapshots,
                                               const ProjectState& state,
                                               std::vector<DifferenceCount>& out);

  // The bytes of a file of a snapshot, checked against its id. NotFound
  // when the snapshot has no such file, Damaged when it cannot be read.
  [[nodiscard]] HistoryStatus ReadFile(const std::string& id, const std::string& hostName,
                                       std::string& bytes) const;
  // The names (host) of every file in snapshot id; Damaged when one is no
  // plain name.
  [[nodiscard]] HistoryStatus FileNames(const std::string& id,
                                        std::vector<std::string>& names) const;
  // Reads every named file of the snapshot once, checking it; Damaged at
  // the first that cannot be read. Before anything is restored from it.
  [[nodiscard]] HistoryStatus Check(const std::string& id,
                                    const std::vector<std::string>& hostNames) const;

  // Drops automatic snapshots by rule, rewriting the line of commits from
  // the oldest one dropped (named snapshots' tags follow their commits).
  // Ok also when nothing was to drop; dropped counts what went. Locked as
  // for Take.
  [[nodiscard]] HistoryStatus Thin(const ThinningRule& rule, std::size_t* dropped = nullptr);

  // The id of the newest snapshot, "" when there is none.
  std::string Tip() const;

 private:
  struct CachedFile {
    std::string id;
    long long size = 0, mtime = 0, ctime = 0;
    unsigned long long ino = 0, dev = 0;
    bool trusted = false;  // old enough that a change since would show in its times
  };
  // The blob ids of the present texts, from the cache where a file is as it
  // was, else hashed; with write, new contents are stored in the history.
  // hostNames gets each text's name on disk (or "" for one not there);
  // stored (where given) the ids of the contents stored.
  bool PresentIds(const ProjectState& state, const std::vector<std::string>* onlyTexts, bool write,
                  std::vector<std::string>& hostNames, std::map<std::string, git_oid>& ids,
                  std::string& detail, std::vector<git_oid>* stored = nullptr);
  // A tree file of a snapshot that holds the present's, but perhaps for the
  // places where the editor left the texts (memo: by blob id).
  bool SameTreeFile(const git_tree_entry* e, const ProjectState& state,
                    const std::map<std::string, git_oid>& ids,
                    std::map<std::string, bool>& memo) const;
  // PresentIds of every text, and the ids of the tree's two files.
  bool PresentFiles(const ProjectState& state, std::map<std::string, git_oid>& ids);
  void LoadCache();
  void SaveCache();
  bool TreeOf(const std::string& id, TreeHandle& tree) const;

  RepoHandle repo_;
  ProjectPlace place_;
  std::string path_;  // the history folder, host path with a final "/"
  std::map<std::string, CachedFile> cache_;
  bool cacheLoaded_ = false;
  bool cacheChanged_ = false;
};

// "dd.mm.yyyy hh:mm" of a snapshot, at the time of day where it was taken.
std::string SnapshotTime(const SnapshotInfo& snapshot);

// The words of a status for the programs' messages (CP437).
std::string StatusText(HistoryStatus status);

}  // namespace versions
