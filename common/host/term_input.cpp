/*
 * Turns raw descriptor bytes into queued keys, pasted text and mouse events. KeyReady fills raw_
 * through ReadAvailable, then Decode moves finished sequences to keys_ and leaves an incomplete
 * tail for the next round. WaitForKey repeats this around poll until something is ready or the
 * wait ends. lastByte_ dates the tail: once that is kEscDelay old, or input has ended, it is
 * decoded as final.
 */
#include "common/host/term_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

void TermInput::Reset(int fd, std::vector<KeySequence> table) {
  fd_ = fd;
  table_ = std::move(table);
  raw_.clear();
  keys_.Clear();
  inPaste_ = false;
  eof_ = fd < 0;
}

void TermInput::ReadAvailable() {
  if (fd_ < 0 || eof_) return;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    // POLLIN is tested before the hangup flags, so bytes still waiting at a hangup are read before
    // eof_ is set.
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) eof_ = true;
      return;
    }
    char buffer[256];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      eof_ = true;
      return;
    }
    raw_.append(buffer, static_cast<std::size_t>(n));
    lastByte_ = std::chrono::steady_clock::now();
    // A full 256-byte read may have left more behind, so the loop polls again; a shorter one ends
    // it.
    if (static_cast<std::size_t>(n) < sizeof buffer) return;
  }
}

void TermInput::Decode() {
  bool final = eof_ || std::chrono::steady_clock::now() - lastByte_ >= kEscDelay;
  std::size_t at = 0;
  while (at < raw_.size()) {
    std::string_view rest = std::string_view(raw_).substr(at);
    KeyDecode d = inPaste_ ? DecodePastedText(rest, final) : DecodeKey(rest, final, table_);
    // Without progress the loop must stop, or it would decode the same bytes forever.
    if (d.status == KeyDecode::NeedMore || d.consumed == 0) break;
    if (d.mark == KeyDecode::PasteStart) {
      inPaste_ = true;
      keys_.StartPaste();
    } else if (d.mark == KeyDecode::PasteEnd) {
      inPaste_ = false;
    } else if (d.mark == KeyDecode::Mouse) {
      keys_.PushMouse(d.mouse, lastByte_);
    } else if (inPaste_) {
      keys_.PushPasted(d.pcBytes);
    } else {
      keys_.PushKeys(d.pcBytes);
    }
    at += d.consumed;
  }
  raw_.erase(0, at);
}

bool TermInput::KeyReady(PasteUse use, bool mouse) {
  if (!keys_.Ready(use, mouse)) {
    ReadAvailable();
    Decode();
  }
  return keys_.Ready(use, mouse);
}

bool TermInput::WaitForKey(int timeoutMs, int wakeFd, PasteUse use, bool mouse) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (KeyReady(use, mouse)) return true;
    if (eof_) return false;
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    if (!raw_.empty()) {  // the rest of a sequence, or the Esc delay
      auto left = duration_cast<milliseconds>(lastByte_ + kEscDelay - steady_clock::now()).count();
      // If the last byte came 10 ms ago, 15 ms of the delay remain, and a 100 ms timeout is cut to
      // 15 for this round. The minimum of 1 keeps poll from spinning when less than a millisecond
      // is left.
      int delay = left < 1 ? 1 : static_cast<int>(left);
      if (wait < 0 || delay < wait) wait = delay;
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(p, wakeFd >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR) return false;
      eof_ = true;
      return false;
    }
    // The wake descriptor is not read here, so draining it is left to the caller.
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return false;
  }
}

uint8_t TermInput::TakeByte(PasteUse use, bool* pasted, MouseEvent* mouse) {
  return keys_.Take(use, pasted, mouse);
}
