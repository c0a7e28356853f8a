// Key bytes read from a terminal (or any) file descriptor and decoded into
// PC key bytes. A lone Esc waits kEscDelay for the rest of a sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/host/keys.h"

constexpr std::chrono::milliseconds kEscDelay{25};

class TermInput {
 public:
  // Starts reading fd (-1: nothing) with an extra table of the terminal's
  // own key sequences. Drops whatever was pending.
  void Reset(int fd, std::vector<KeySequence> table = {});

  // Reads what the descriptor has without waiting and decodes it; true when
  // a PC key byte is ready.
  bool KeyReady();
  // Waits up to timeoutMs (-1: no limit) for a PC key byte. Returns early
  // (false) when wakeFd (if not -1) becomes readable, on a signal, and at the
  // end of input.
  bool WaitForKey(int timeoutMs, int wakeFd = -1);
  // The next PC key byte; KeyReady() must have been true.
  uint8_t TakeByte();
  // True when the descriptor reported end of input (or an error) and no
  // key bytes are left.
  bool Exhausted() const { return eof_ && raw_.empty() && keys_.empty(); }

 private:
  void ReadAvailable();
  void Decode();

  int fd_ = -1;
  std::vector<KeySequence> table_;
  std::string raw_;
  std::deque<uint8_t> keys_;
  std::chrono::steady_clock::time_point lastByte_{};
  bool eof_ = false;
};
