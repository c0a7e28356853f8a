// Restoring from the history: texts, or the whole project (tree and
// texts), written back into the project's folder. Every file restored is
// read and checked before the first one is written, so a damaged history
// restores nothing; a snapshot of the present comes first, so that a
// restore can itself be undone.
#pragma once

#include <string>
#include <vector>

#include "common/versions/history.h"

namespace versions {

struct [[nodiscard]] RestoreResult {
  HistoryStatus status = HistoryStatus::Failed;
  std::size_t written = 0;  // files put in place
  std::string present;      // the snapshot taken of the present before
  std::string detail;
  bool Done() const { return status == HistoryStatus::Ok; }
};

// The name the snapshot before a restore is shown with.
inline constexpr char kBeforeRestoreName[] = "vor Wiederherstellen";

// Puts the named files (host names) of snapshot id into hostFolder ("" or
// ending in "/"), each through a scratch file and a rename: a file there
// keeps its permission bits and a link its target. Nothing is written
// when one of them cannot be read from the history, or cannot be put in
// place (a folder or a read-only file at its name); a failure while
// writing leaves the files of the group being written as they were.
RestoreResult WriteSnapshotFiles(const History& history, const std::string& id,
                                 const std::string& hostFolder,
                                 const std::vector<std::string>& hostNames);

// Restores the named texts of snapshot id into the project's folder, after
// a snapshot of present.
RestoreResult RestoreTexts(History& history, const ProjectState& present, const std::string& id,
                           const std::vector<std::string>& hostNames);

// Restores the whole project of snapshot id: every text it holds, then its
// tree, saved as a save writes it (the pair found becomes the backups).
// The caller loads the project afresh afterwards.
RestoreResult RestoreProject(History& history, const ProjectState& present, const std::string& id);

}  // namespace versions
