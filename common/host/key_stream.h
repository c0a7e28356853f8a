// The bytes a terminal sends, decoded as they arrive into the key queue:
// typed keys, pasted text and mouse reports. It reads no descriptor and no
// clock: its reader tells when bytes arrived and until when nothing more
// came, so the waits of the decoding can be tried with times of one's own.
//
// Two waits: a sequence cut off at the end of what arrived (a lone Esc
// above all) waits kEscDelay for its rest; and a bracketed paste whose end
// mark does not come (lost on the way, or a start mark alone) ends once the
// input has been quiet for kPastePause. What came until then is pasted
// text, what comes after it is keys again.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/key_queue.h"
#include "common/host/keys.h"

constexpr std::chrono::milliseconds kEscDelay{25};
// Terminals send a paste at once; only a slow or lossy link pauses in the
// middle of one (a lost packet waits for its resend: a fifth of a second
// and more). A pause of a whole second ends a paste.
constexpr std::chrono::milliseconds kPastePause{1000};

class KeyStream {
 public:
  using Clock = std::chrono::steady_clock;

  // Empties the stream and the queue; `table` holds the terminal's own key
  // sequences (see DecodeKey).
  void Reset(std::vector<KeySequence> table = {});
  // Bytes that arrived at `when`.
  void Arrive(std::string_view bytes, Clock::time_point when);
  // Decodes what has arrived into the queue, knowing that nothing more came
  // until `now`; with `ended`, nothing more will ever come.
  void Decode(Clock::time_point now, bool ended);
  // When a Decode without new bytes would decode more than now (the Esc
  // delay or the paste pause runs out); nothing when no wait runs.
  std::optional<Clock::time_point> NextDeadline() const;

  // True while bytes wait for the rest of their sequence.
  bool Undecoded() const { return !raw_.empty(); }
  KeyQueue& Keys() { return keys_; }

 private:
  std::vector<KeySequence> table_;
  std::string raw_;
  KeyQueue keys_;
  bool inPaste_ = false;  // after the start mark of a bracketed paste
  Clock::time_point lastArrival_{};
};
