// The PC key bytes waiting to be read, typed keys and pasted text apart.
//
// Text pasted into the terminal is never a key: a reader that takes keys
// only (menus, questions, command keys) skips it, so no pasted byte can
// choose, confirm, delete or leave anything. A reader that takes text says
// how much of a paste it takes (PasteUse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

enum class PasteUse {
  None,  // keys only: pasted text is dropped
  Line,  // one-line field: pasted characters up to the first line end (the
         // rest of that paste is dropped); a pasted Tab comes as a blank
  Text,  // the editor: pasted characters, Tab (9) and line ends (13)
};

class KeyQueue {
 public:
  void Clear();
  // Typed keys (PC bytes: ordinary keys, or 0 and a scan code).
  void PushKeys(std::string_view pcBytes);
  // Starts a new paste; the text pushed until the next StartPaste belongs
  // to it.
  void StartPaste();
  // Pasted text as CP437 bytes, line ends as 13.
  void PushPasted(std::string_view text);

  // True when a byte that `use` takes is waiting. Pasted bytes that the use
  // will never take are dropped from the front on the way.
  bool Ready(PasteUse use);
  // The next byte for `use`; Ready(use) must be true. `pasted` (if given)
  // tells whether it came from a paste. Pasted bytes before it that the use
  // does not take are dropped.
  uint8_t Take(PasteUse use, bool* pasted = nullptr);

  // True when the next byte a text reader gets is pasted text.
  bool PasteAhead();

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    uint8_t byte;
    uint32_t paste;  // 0: typed
  };
  // Drops pasted bytes at the front that `use` does not take; true when the
  // front then holds a byte for it.
  bool DropUntaken(PasteUse use);

  std::deque<Entry> entries_;
  std::size_t typed_ = 0;  // typed entries in the queue
  uint32_t paste_ = 0;     // the paste being pushed
  uint32_t cutPaste_ = 0;  // a paste whose rest is dropped (0: none)
};
