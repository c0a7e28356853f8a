/*
 * Bytes gather in raw_ until Decode works through them from the front into the queue, with
 * inPaste_ choosing the decoder anew at each step. Both waits run from the last arrival, which
 * Decode and NextDeadline share.
 */
#include "common/host/key_stream.h"

void KeyStream::Reset(std::vector<KeySequence> table) {
  table_ = std::move(table);
  raw_.clear();
  keys_.Clear();
  inPaste_ = false;
}

void KeyStream::Arrive(std::string_view bytes, Clock::time_point when) {
  // An empty arrival must not restart the waits.
  if (bytes.empty()) return;
  raw_.append(bytes);
  lastArrival_ = when;
}

void KeyStream::Decode(Clock::time_point now, bool ended) {
  const auto quiet = now - lastArrival_;
  const bool final = ended || quiet >= kEscDelay;
  std::size_t at = 0;
  while (at < raw_.size()) {
    std::string_view rest = std::string_view(raw_).substr(at);
    KeyDecode d = inPaste_ ? DecodePastedText(rest, final) : DecodeKey(rest, final, table_);
    // A step that consumes nothing would repeat forever; the undecoded tail stays in raw_ for the
    // next call.
    if (d.status == KeyDecode::NeedMore || d.consumed == 0) break;
    if (d.mark == KeyDecode::PasteStart) {
      inPaste_ = true;
      keys_.StartPaste();
    } else if (d.mark == KeyDecode::PasteEnd) {
      inPaste_ = false;
    } else if (d.mark == KeyDecode::Mouse) {
      keys_.PushMouse(d.mouse, lastArrival_);
    } else if (inPaste_) {
      keys_.PushPasted(d.pcBytes);
    } else {
      keys_.PushKeys(d.pcBytes);
    }
    at += d.consumed;
  }
  raw_.erase(0, at);
  // A paste without its end mark is over after a pause; everything that
  // came before the pause has been decoded as its text.
  if (inPaste_ && raw_.empty() && (ended || quiet >= kPastePause)) inPaste_ = false;
}

std::optional<KeyStream::Clock::time_point> KeyStream::NextDeadline() const {
  // Inside a paste this shorter wait comes first: a tail is given up after 25 ms, then the pause
  // ends the paste at 1000 ms.
  if (!raw_.empty()) return lastArrival_ + kEscDelay;
  if (inPaste_) return lastArrival_ + kPastePause;
  return std::nullopt;
}
