#include "tools/zwcopy/copies_ahead.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include "common/host/files.h"
#include "common/host/signals.h"

namespace zwcopy {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The copy of a file new by its name, its contents copied by the system;
// nullptr where it cannot be made so (nothing is left of it then).
std::unique_ptr<FileReplacement> CopyAhead(const CopiesAhead::Copy& copy) {
  if (copy.source.empty()) return nullptr;
  struct stat st {};
  const int in = OpenFdReadHostPath(copy.source, st);
  if (in < 0) return nullptr;
  auto out = std::make_unique<FileReplacement>();
  const bool copied = out->BeginNewHostPath(copy.target) && out->CopyFrom(in) && !out->Failed();
  close(in);
  if (!copied) return nullptr;
  return out;
}

}  // namespace

std::size_t CopiesAhead::ThreadsWanted() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return CPU_COUNT(&cpus) >= 3 ? 2 : 1;
}

CopiesAhead::CopiesAhead(std::vector<Copy> copies, std::size_t maxAhead, std::size_t threads)
    : copies_(std::move(copies)),
      maxAhead_(maxAhead == 0 ? 1 : maxAhead),
      made_(copies_.size()),
      done_(copies_.size(), 0),
      held_(kNone) {
  // Made with the ending signals held back, the threads keep them so: they
  // come to the program's own thread, which holds them while it names.
  EndingSignalsHeld held;
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back(&CopiesAhead::Run, this);
    } catch (const std::system_error&) {
      break;  // fewer threads; with none the program makes every copy itself
    }
  }
  ended_ = threads_.empty();
}

CopiesAhead::~CopiesAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  made_.clear();
}

bool CopiesAhead::MayBegin() const {
  return next_ < copies_.size() && next_ < reached_ + maxAhead_ &&
         (held_ == kNone || reached_ > held_);
}

std::unique_ptr<FileReplacement> CopiesAhead::Take(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (index >= copies_.size() || index < reached_) return nullptr;
  reached_ = index;
  if (held_ != kNone && index > held_) held_ = kNone;
  // The threads waiting for room are woken once there is room for half as
  // many copies as may be held (at once when the copy wanted is not begun),
  // not for every copy taken.
  if (threadsWaiting_ > 0 && MayBegin() &&
      (index >= next_ || next_ + maxAhead_ / 2 <= reached_ + maxAhead_)) {
    room_.notify_all();
  }
  if (done_[index] == 0 && !ended_) {
    wantedUpTo_ = std::min(index + std::min(kWakeFor, maxAhead_), copies_.size());
    programWaiting_ = true;
    madeOne_.wait(lock, [this, index] { return ProgramMayGoOn(index); });
    programWaiting_ = false;
  }
  return std::move(made_[index]);
}

bool CopiesAhead::ProgramMayGoOn(std::size_t index) const {
  if (ended_) return true;
  if (done_[index] == 0) return false;
  if (held_ != kNone) return true;
  for (std::size_t i = index + 1; i < wantedUpTo_; ++i) {
    if (done_[i] == 0) return false;
  }
  return true;
}

void CopiesAhead::DropAfter(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (held_ == kNone || held_ > index) held_ = index;
  dropWaiting_ = true;
  madeOne_.wait(lock, [this] { return busy_ == 0; });
  dropWaiting_ = false;
  for (std::size_t i = index + 1; i < next_; ++i) {
    made_[i].reset();
    done_[i] = 0;
  }
  if (next_ > index + 1) next_ = index + 1;
}

void CopiesAhead::Run() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      ++threadsWaiting_;
      room_.wait(lock, [this] { return stopping_ || MayBegin(); });
      --threadsWaiting_;
      if (stopping_) break;
      index = next_++;
      ++busy_;
    }
    std::unique_ptr<FileReplacement> copy = CopyAhead(copies_[index]);
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      --busy_;
      // No more is begun after a copy the program is to make itself.
      if (copy == nullptr && (held_ == kNone || held_ > index)) held_ = index;
      made_[index] = std::move(copy);
      done_[index] = 1;
      wake = (programWaiting_ && ProgramMayGoOn(reached_)) || (dropWaiting_ && busy_ == 0);
    }
    if (wake) madeOne_.notify_one();
  }
}

}  // namespace zwcopy
