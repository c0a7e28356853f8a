// Bytes from a terminal as the key decoder meets them. Input: a mode byte,
// then the bytes. They are decoded key by key as the terminal input does,
// with or without a table of the terminal's own sequences, and once more
// through the terminal input itself from a pipe (by the mode, for a reader
// that takes the mouse). Every step must take at least one byte and at most
// what there is, once no more bytes are coming every sequence must be given
// up or decoded, a built-in key is one CP437 byte or 0 and a scan code, no
// sequence or mouse report takes a byte below 32 after its Esc and the byte
// after that (they end a cut-off sequence and are decoded afresh), and a
// mouse event lies on the 80x25 screen. Fed in pieces with pauses between
// them (by the mode), no input keeps a key typed after a pause of
// kPastePause from being a key.
#include "common/host/keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/host/key_stream.h"
#include "common/host/term_input.h"
#include "fuzz/fuzz_support.h"

namespace {

// Sequences as terminfo describes them for common terminals.
const std::vector<KeySequence>& Table() {
  static const std::vector<KeySequence> table = {
      {"\x1bOP", std::string("\0;", 2)},   {"\x1bOQ", std::string("\0<", 2)},
      {"\x1b[11~", std::string("\0;", 2)}, {"\x1b[A", std::string("\0H", 2)},
      {"\x1bOA", std::string("\0H", 2)},   {"\x1b[1;5D", std::string("\0s", 2)},
      {"\x1b[3~", std::string("\0S", 2)},  {"\x1b[2~", std::string("\0R", 2)},
      {"\x1b[H", std::string("\0G", 2)},   {"\x1b[1~", std::string("\0G", 2)},
      {"\x1b[[A", std::string("\0;", 2)},  {"\x7f", "\x08"},
  };
  return table;
}

void CheckStep(const KeyDecode& d, std::string_view input, bool final, bool builtIn) {
  if (d.status == KeyDecode::NeedMore) {
    fuzz::Check(!final, "a sequence waits for more after the last byte");
    return;
  }
  fuzz::Check(d.consumed >= 1 && d.consumed <= input.size(), "a step takes no byte or too many");
  if (!builtIn) return;
  // A byte below 32 inside a sequence is a key typed after a cut-off one
  // (or the Esc of the next sequence): never part of the sequence. The one
  // exception is the 0 an X10 mouse report (whole or cut off) sends for a
  // cell beyond the 223rd. (The byte after the Esc may be a control key
  // typed with Alt.)
  if (input[0] == '\x1b') {
    const bool x10 = d.consumed > 4 && input[1] == '[' && input[2] == 'M';
    for (std::size_t i = 2; i < d.consumed; ++i) {
      const auto b = static_cast<uint8_t>(input[i]);
      fuzz::Check(b >= 0x20 || (b == 0 && x10 && i >= 4),
                  d.mark == KeyDecode::Mouse ? "a mouse report takes a byte below 32"
                                             : "a sequence takes a byte below 32");
    }
  }
  // An extended key is 0 and a scan code; anything else is ordinary keys
  // (one, or the several of a stand-in such as "TH"), none of them 0.
  if (!d.pcBytes.empty() && d.pcBytes[0] == '\0') {
    fuzz::Check(d.pcBytes.size() == 2 && d.pcBytes[1] != '\0', "an extended key without scan code");
  } else {
    fuzz::Check(d.pcBytes.size() <= 3, "a stand-in of more than three keys");
    fuzz::Check(d.pcBytes.find('\0') == std::string::npos, "a key byte 0 inside ordinary keys");
  }
}

// Decodes all of input as the terminal input does: final only once no
// more bytes are coming (and, by the mode, now and then before).
void DecodeAll(std::string_view input, uint8_t mode, bool withTable) {
  std::string raw(input);
  unsigned step = 0;
  while (!raw.empty()) {
    const bool final = (mode >> (step++ % 8)) & 1;
    KeyDecode d = withTable ? DecodeKey(raw, final, Table()) : DecodeKey(raw, final);
    CheckStep(d, raw, final, !withTable);
    if (d.status == KeyDecode::NeedMore) {
      d = withTable ? DecodeKey(raw, true, Table()) : DecodeKey(raw, true);
      CheckStep(d, raw, true, !withTable);
    }
    raw.erase(0, d.consumed);
  }
}

// The input in pieces of seven bytes, each after a pause the mode chooses
// (long enough to end a paste, or short), then a typed key after a pause.
void DecodeWithPauses(std::string_view input, uint8_t mode) {
  KeyStream stream;
  stream.Reset((mode & 1) ? Table() : std::vector<KeySequence>{});
  auto now = KeyStream::Clock::time_point{} + std::chrono::hours(1);
  unsigned piece = 0;
  auto arrive = [&](std::string_view bytes, KeyStream::Clock::duration pause) {
    now += pause;
    stream.Decode(now, false);
    stream.Arrive(bytes, now);
    stream.Decode(now, false);
  };
  for (std::size_t at = 0; at < input.size(); at += 7) {
    const bool longPause = (mode >> (piece++ % 8)) & 1;
    arrive(input.substr(at, 7),
           longPause ? KeyStream::Clock::duration(kPastePause) : std::chrono::milliseconds(1));
  }
  arrive("q", kPastePause);
  uint8_t last = 0;
  while (stream.Keys().Ready(PasteUse::None)) last = stream.Keys().Take(PasteUse::None);
  fuzz::Check(last == 'q', "a key typed after a pause is no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  DecodeAll(input, mode, false);
  DecodeAll(input, mode, true);
  DecodeWithPauses(input, mode);

  // Through the terminal input: the bytes come from a pipe that then ends.
  int fds[2];
  fuzz::Check(pipe(fds) == 0, "no pipe");
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const ssize_t written = write(fds[1], input.data(), input.size());
  close(fds[1]);
  fuzz::Check(written == static_cast<ssize_t>(input.size()) || input.empty(), "pipe too small");
  TermInput keys;
  keys.Reset(fds[0], (mode & 1) ? Table() : std::vector<KeySequence>{});
  const bool mouse = (mode & 2) != 0;
  std::size_t taken = 0;
  while (keys.WaitForKey(1000, -1, PasteUse::None, mouse)) {
    MouseEvent event;
    keys.TakeByte(PasteUse::None, nullptr, mouse ? &event : nullptr);
    if (event.kind != MouseEvent::None) {
      fuzz::Check(
          event.col >= 1 && event.col <= kMouseCols && event.row >= 1 && event.row <= kMouseRows,
          "a mouse event beyond the screen");
    }
    fuzz::Check(++taken <= 2 * input.size(), "more key bytes than input");
  }
  fuzz::Check(keys.Exhausted(PasteUse::None, mouse), "bytes left undecoded at the end of input");
  close(fds[0]);
  return 0;
}
