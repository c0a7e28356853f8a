/*
 * Feeds a descriptor's bytes to the key stream and waits for the keys decoded from them.
 * ReadAndDecode empties the descriptor without blocking and then decodes; KeyReady calls it when
 * no fitting key is queued yet. WaitForKey alternates KeyReady with a poll that lasts until the
 * caller's limit or the stream's next deadline, whichever comes first. Once eof_ is set, nothing
 * more is read until Reset.
 */
#include "common/host/term_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

using Clock = KeyStream::Clock;

void TermInput::Reset(int fd, std::vector<KeySequence> table) {
  fd_ = fd;
  stream_.Reset(std::move(table));
  eof_ = fd < 0;
}

void TermInput::ReadAndDecode() {
  // Every read takes all the descriptor has: when it has nothing, nothing
  // has come since the last read.
  Clock::time_point quietUntil = Clock::now();
  while (!eof_) {
    // Taken before the poll, so that a byte arriving just after an empty poll is not counted into
    // the silence.
    quietUntil = Clock::now();
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) eof_ = true;
      break;
    }
    char buffer[256];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      eof_ = true;
      break;
    }
    quietUntil = Clock::now();
    stream_.Arrive(std::string_view(buffer, static_cast<std::size_t>(n)), quietUntil);
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  stream_.Decode(quietUntil, eof_);
}

bool TermInput::KeyReady(PasteUse use, bool mouse) {
  if (!stream_.Keys().Ready(use, mouse)) ReadAndDecode();
  return stream_.Keys().Ready(use, mouse);
}

bool TermInput::WaitForKey(int timeoutMs, int wakeFd, PasteUse use, bool mouse) {
  using namespace std::chrono;
  auto deadline = Clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (KeyReady(use, mouse)) return true;
    if (eof_) return false;
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    // The rest of a sequence, the Esc delay or the end of a paste's pause.
    if (auto decodeAt = stream_.NextDeadline()) {
      auto left = duration_cast<milliseconds>(*decodeAt - Clock::now()).count();
      // The cast cuts 0.4 ms down to 0, and a poll of 0 would spin until the deadline.
      int delay = left < 1 ? 1 : static_cast<int>(left);
      if (wait < 0 || delay < wait) wait = delay;
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(p, wakeFd >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      // Not an end of input: the caller gets false and can act on what the signal handler noted.
      if (errno == EINTR) return false;
      eof_ = true;
      return false;
    }
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return false;
  }
}

uint8_t TermInput::TakeByte(PasteUse use, bool* pasted, MouseEvent* mouse) {
  return stream_.Keys().Take(use, pasted, mouse);
}
