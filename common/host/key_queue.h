// The PC key bytes waiting to be read, typed keys and pasted text apart.
//
// Text pasted into the terminal is never a key: a reader that takes keys
// only (menus, questions, command keys) skips it, so no pasted byte can
// choose, confirm, delete or leave anything. A reader that takes text says
// how much of a paste it takes (PasteUse).
//
// Mouse events are no keys either: they wait in the queue beside the keys,
// and only a reader that asks for them gets them; any other reader drops
// those before the key it takes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "common/host/keys.h"

// The screen the mouse reaches: 80x25 at the terminal's top left.
constexpr int kMouseCols = 80;
constexpr int kMouseRows = 25;
// A second click on the same cell within this time is a double click.
constexpr std::chrono::milliseconds kDoubleClickTime{400};

// What the programs see of the mouse: a click of the left button (the
// second of two quick clicks on one cell a double click; further quick
// clicks there count for nothing) or a step of the wheel, at a cell of the
// screen.
struct MouseEvent {
  enum Kind : uint8_t { None, Click, DoubleClick, WheelUp, WheelDown } kind = None;
  uint8_t col = 0, row = 0;  // 1-based screen cell
};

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
  // A mouse report that arrived at `when`: a press of the left button or a
  // wheel step on the screen becomes a mouse event; anything else (releases,
  // motion, other buttons, cells beyond the screen) is dropped here.
  void PushMouse(const MouseReport& report, std::chrono::steady_clock::time_point when);

  // True when a byte that `use` takes (or, with `mouse`, a mouse event) is
  // waiting. Pasted bytes that the use will never take, and mouse events
  // before a byte for a reader that takes none, are dropped from the front
  // on the way.
  bool Ready(PasteUse use, bool mouse = false);
  // The next byte for `use`; Ready(use, mouse != nullptr) must be true.
  // `pasted` (if given) tells whether it came from a paste. With `mouse`
  // given, a mouse event is taken too: it is stored there and the result
  // is 0; otherwise mouse->kind is None. Pasted bytes before it that the use
  // does not take, and mouse events when `mouse` is not given, are dropped.
  uint8_t Take(PasteUse use, bool* pasted = nullptr, MouseEvent* mouse = nullptr);
  // The kind of the mouse event that a reader taking the mouse would get
  // next (pasted bytes `use` does not take dropped first); None when a key
  // byte comes first or nothing is queued. Nothing is taken.
  MouseEvent::Kind FrontMouseKind(PasteUse use);

  // True when the next byte a text reader gets is pasted text.
  bool PasteAhead();

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    uint8_t byte;
    uint32_t paste;      // 0: typed (or a mouse event)
    MouseEvent mouse{};  // kind None: a byte
  };
  // Drops pasted bytes at the front that `use` does not take, and mouse
  // events unless `mouse`; true when the front then holds something taken.
  bool DropUntaken(PasteUse use, bool mouse);
  void PopFront();

  std::deque<Entry> entries_;
  std::size_t typed_ = 0;  // typed entries in the queue
  std::size_t mice_ = 0;   // mouse events in the queue
  // The last press of the left button, for double clicks.
  struct Press {
    int col = 0, row = 0;
    std::chrono::steady_clock::time_point when{};
    bool counted = false;  // it made a double click (or was part of one)
    bool valid = false;
  } lastPress_;
  uint32_t paste_ = 0;     // the paste being pushed
  uint32_t cutPaste_ = 0;  // a paste whose rest is dropped (0: none)
};
