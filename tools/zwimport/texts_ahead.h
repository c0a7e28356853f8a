// The texts of a document written as DOS text files while the document is
// still being read: a thread of its own takes each text once it is final,
// converts it and writes it ahead as a file without a name in the current
// folder, so that the files only wait for their names once the outline is
// planned, and keeps on writing while the first ones are named. A text it
// could not write so is written when it is named, as without it.
//
// The thread holds at most a given number of files open: when that many
// wait for their names it waits too. It never takes an ending signal.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "common/host/new_file_set.h"

namespace zwimport {

class TextsAhead {
 public:
  // At most maxHeld files wait for their names (fewer where the program
  // may not hold so many open: FilesThatMayBeHeld).
  explicit TextsAhead(bool markdown, std::size_t maxHeld = kMaxHeld);
  static constexpr std::size_t kMaxHeld = std::size_t{1} << 16;
  ~TextsAhead();  // Discard
  TextsAhead(const TextsAhead&) = delete;
  TextsAhead& operator=(const TextsAhead&) = delete;

  // The text of the next text file, in the order of the files: bytes that
  // stay where they are, unchanged, until Stop.
  void Add(std::string_view text);
  // The files' folder, for naming them.
  NewFileSet& Files() { return files_; }
  // Waits until text file index (taken in the order of the files, each
  // once) is written ahead or will not be; true, with file, when it was,
  // from exactly these bytes.
  bool Take(std::size_t index, std::string_view text, UnnamedFile& file);
  // Ends the writing ahead: the text in hand is finished, and the thread
  // ends. The files written can still be taken.
  void Stop();
  // Stop, and the files not taken are dropped.
  void Discard();

 private:
  void Run();

  const bool markdown_;
  std::size_t maxHeld_;
  NewFileSet files_;
  std::mutex mutex_;
  std::condition_variable changed_;      // a text added, a file written or taken, a stop
  std::vector<std::string_view> texts_;  // every text added, by index
  std::size_t next_ = 0;                 // the first text the thread has not begun
  std::size_t done_ = 0;                 // the texts the thread has finished
  std::size_t taken_ = 0;                // the first text not taken yet
  std::deque<UnnamedFile> written_;      // texts taken_ .. done_ - 1
  bool ended_ = false;                   // the thread writes no more
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zwimport
