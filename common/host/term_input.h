// Key bytes read from a terminal (or any) file descriptor and decoded into
// PC key bytes (key_stream.h). A lone Esc waits kEscDelay for the rest of a
// sequence; a paste without its end mark ends after kPastePause without
// input: a wait for a key looks at the descriptor then.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/host/key_queue.h"
#include "common/host/key_stream.h"
#include "common/host/keys.h"

class TermInput {
 public:
  // Starts reading fd (-1: nothing) with an extra table of the terminal's
  // own key sequences. Drops whatever was pending.
  void Reset(int fd, std::vector<KeySequence> table = {});

  // Reads what the descriptor has without waiting and decodes it; true when
  // a PC key byte (or pasted text `use` takes, or with `mouse` a mouse
  // event) is ready.
  bool KeyReady(PasteUse use = PasteUse::None, bool mouse = false);
  // Waits up to timeoutMs (-1: no limit) for a PC key byte (or pasted text
  // `use` takes, or with `mouse` a mouse event). Returns early (false) when
  // wakeFd (if not -1) becomes readable, on a signal, and at the end of
  // input.
  bool WaitForKey(int timeoutMs, int wakeFd = -1, PasteUse use = PasteUse::None,
                  bool mouse = false);
  // The next PC key byte (or pasted byte, or with `mouse` given a mouse
  // event: see KeyQueue::Take); KeyReady(use, mouse != nullptr) must have
  // been true.
  uint8_t TakeByte(PasteUse use = PasteUse::None, bool* pasted = nullptr,
                   MouseEvent* mouse = nullptr);
  // True when the next byte for a text reader is pasted text.
  bool PasteAhead() { return stream_.Keys().PasteAhead(); }
  // See KeyQueue::FrontMouseKind (what the descriptor has is read first).
  MouseEvent::Kind FrontMouseKind(PasteUse use) {
    KeyReady(use, true);
    return stream_.Keys().FrontMouseKind(use);
  }
  // True when the descriptor reported end of input (or an error) and no
  // byte for `use` is left.
  bool Exhausted(PasteUse use = PasteUse::None, bool mouse = false) {
    return eof_ && !stream_.Undecoded() && !stream_.Keys().Ready(use, mouse);
  }

 private:
  // Reads what the descriptor has into the stream and decodes it.
  void ReadAndDecode();

  int fd_ = -1;
  KeyStream stream_;
  bool eof_ = false;
};
