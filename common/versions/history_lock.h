// The lock of a history while a program of ours writes it.
//
// git and libgit2 update a ref through a lock file beside it, REF.lock: made
// new (it must not be there), filled and renamed over the ref. A program
// that ends between the two leaves the lock file behind, and every later
// update of that ref fails until someone removes it. Which program left it
// cannot be told from the file alone, and removing one that a running git
// holds would lose that git's update.
//
// So a writer of ours holds an advisory lock (flock) on the history's own
// file zweigwerk-sperre for as long as it writes, and notes in that file
// the refs it is about to update. The next writer, holding the lock itself,
// knows that the writer who made the note has ended: a lock file of a ref
// in the note, made within moments of the note, is that writer's leftover
// and is removed. Any other lock file stands for a program that may still
// be running; it is left as it is and named in the result.
#pragma once

#include <string>
#include <vector>

#include "common/versions/history.h"

namespace versions {

// The history's own file that the lock is held on (in the history folder).
inline constexpr char kLockFileName[] = "zweigwerk-sperre";
// How long a writer waits for another program of ours to finish.
inline constexpr int kLockWaitMs = 3000;

struct [[nodiscard]] LockResult {
  HistoryStatus status = HistoryStatus::Failed;  // Ok, Locked or Failed
  std::string detail;                            // what blocks (host bytes), or the system's words
  bool Held() const { return status == HistoryStatus::Ok; }
};

class HistoryLock {
 public:
  HistoryLock() = default;
  ~HistoryLock();  // lets go of the lock; a note still open stays
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;

  // Takes the lock of the history in the folder path (a host path ending in
  // "/"), waiting up to waitMs for another program of ours that holds it
  // (Locked then, "ein anderes Programm"). Once held, the lock files the
  // last writer's note names that it left are removed. Failed when the lock
  // file cannot be made or is no plain file of its own.
  LockResult Take(const std::string& path, int waitMs = kLockWaitMs);
  bool Held() const { return fd_ >= 0; }

  // Before refs (names such as "refs/heads/versionen") are updated: Locked
  // when the lock file of one of them stands (its name, from the history
  // folder's own name on, in the detail), otherwise Ok with the refs noted.
  LockResult BeginUpdate(const std::vector<std::string>& refs);
  // After the update: the note is cleared.
  void EndUpdate();

  // The name a lock file of ref is shown with: the history folder's own
  // name and the path inside it (BUCH.VERSIONEN/refs/heads/versionen.lock).
  std::string ShownLockName(const std::string& ref) const;

 private:
  void ClearLeftovers();
  void Release();

  int fd_ = -1;
  bool exclusive_ = false;  // the file system took the flock
  std::string path_;
};

}  // namespace versions
