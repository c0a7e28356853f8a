// The contents of the linked files copied ahead: threads of their own copy
// the files after the one being named, in the order they are to be named,
// each into a file without a name in the target folder
// (FileReplacement::BeginNewHostPath), while the program's own thread names
// them one by one, reports them and looks for a key. A copy that is never
// taken (the run stopped before it) leaves nothing behind.
//
// Only a file new by its name is copied ahead. A copy the program makes
// itself (something is at the name, the source cannot be opened, the system
// cannot copy between the two files, a write failed, the naming failed)
// goes with every copy after it (DropAfter): each of those is made again
// once the program has gone past it, so the copy it makes sees the folder
// and the disk as it would without copies ahead.
//
// The threads hold at most a given number of copies; they never take an
// ending signal.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/host/file_replace.h"

namespace zwcopy {

class CopiesAhead {
 public:
  // One copy: host paths of the source and of the target. An empty source
  // is a copy the program makes itself.
  struct Copy {
    std::string source;
    std::string target;
  };
  static constexpr std::size_t kMaxAhead = 16;
  // The program, once it has to wait for a copy, waits for this many (or
  // for a copy not made ahead), so that it is woken once for several.
  static constexpr std::size_t kWakeFor = 4;
  // Two threads where the program may run on three processors or more, one
  // otherwise (a second then only takes turns with the first).
  static std::size_t ThreadsWanted();

  explicit CopiesAhead(std::vector<Copy> copies, std::size_t maxAhead = kMaxAhead,
                       std::size_t threads = ThreadsWanted());
  ~CopiesAhead();  // the copies not taken are dropped
  CopiesAhead(const CopiesAhead&) = delete;
  CopiesAhead& operator=(const CopiesAhead&) = delete;

  // Waits until copy index (taken in order, each once) is made ahead or
  // will not be. The copy, complete and to be committed, or nullptr: the
  // program copies that file itself, after DropAfter(index). Taking it
  // tells the threads that every copy before it is done.
  std::unique_ptr<FileReplacement> Take(std::size_t index);
  // Drops every copy after index, once the ones being made are done: no
  // more is copied ahead until the program takes the next one.
  void DropAfter(std::size_t index);

 private:
  void Run();
  bool MayBegin() const;
  bool ProgramMayGoOn(std::size_t index) const;

  const std::vector<Copy> copies_;
  const std::size_t maxAhead_;
  std::mutex mutex_;
  // The threads wait for room (a copy taken, a stop), the program for a
  // copy made; each side wakes the other only when it waits.
  std::condition_variable room_;
  std::condition_variable madeOne_;
  std::size_t threadsWaiting_ = 0;
  bool programWaiting_ = false;  // in Take, for the copies up to wantedUpTo_
  bool dropWaiting_ = false;     // in DropAfter
  std::size_t wantedUpTo_ = 0;
  std::vector<std::unique_ptr<FileReplacement>> made_;  // by index
  std::vector<char> done_;                              // by index: made, or will not be
  std::size_t next_ = 0;                                // the first copy no thread has begun
  std::size_t busy_ = 0;                                // copies being made
  std::size_t reached_ = 0;  // the copy the program is at: those before it are done
  std::size_t held_;         // none begun after it until the program goes past it
  bool ended_ = false;       // no thread copies
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zwcopy
