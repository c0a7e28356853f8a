#include "tools/zwimport/texts_ahead.h"

#include <system_error>
#include <utility>

#include "common/host/signals.h"
#include "tools/zwimport/project_out.h"

namespace zwimport {

TextsAhead::TextsAhead(bool markdown, std::size_t maxHeld)
    : markdown_(markdown), maxHeld_(FilesThatMayBeHeld(maxHeld)) {
  if (maxHeld_ == 0 || !files_.Open("")) {
    ended_ = true;
    return;
  }
  // Made with the ending signals held back, the thread keeps them so: the
  // program's own thread holds them while it names the files, and must be
  // the one they come to.
  EndingSignalsHeld held;
  try {
    thread_ = std::thread(&TextsAhead::Run, this);
  } catch (const std::system_error&) {
    // No thread: every text is written when it is named.
    ended_ = true;
  }
}

TextsAhead::~TextsAhead() {
  Discard();
}

void TextsAhead::Add(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    texts_.push_back(text);
  }
  changed_.notify_all();
}

bool TextsAhead::Take(std::size_t index, std::string_view text, UnnamedFile& file) {
  file.Drop();
  bool taken = false;
  {
    std::unique_lock lock(mutex_);
    if (index < taken_ || index >= texts_.size()) return false;
    for (;;) {
      // Files passed over are not wanted (and make room for the next).
      while (taken_ < index && !written_.empty()) {
        written_.pop_front();
        ++taken_;
        changed_.notify_all();
      }
      if (done_ > index || ended_) break;
      changed_.wait(lock);
    }
    if (done_ > index) {
      file = std::move(written_.front());
      written_.pop_front();
      taken_ = index + 1;
      taken = texts_[index].data() == text.data() && texts_[index].size() == text.size();
    }
  }
  changed_.notify_all();
  if (!taken) file.Drop();
  return taken;
}

void TextsAhead::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TextsAhead::Discard() {
  Stop();
  std::lock_guard lock(mutex_);
  written_.clear();
  taken_ = done_;
}

void TextsAhead::Run() {
  for (;;) {
    std::size_t index = 0;
    std::string_view text;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] {
        return stopping_ || (next_ < texts_.size() && written_.size() < maxHeld_);
      });
      if (stopping_) break;
      index = next_++;
      text = texts_[index];
    }
    // The first text that cannot be written ahead ends the writing ahead
    // (no such files here, no descriptor left, a full disk).
    UnnamedFile file;
    bool written = files_.MakeUnnamed(file);
    if (written) {
      ConvertText(text, markdown_, [&file](std::string_view bytes) { file.Write(bytes); });
      written = file.Finish();
    }
    {
      std::lock_guard lock(mutex_);
      if (!written) break;
      written_.push_back(std::move(file));
      done_ = index + 1;
    }
    changed_.notify_all();
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

}  // namespace zwimport
