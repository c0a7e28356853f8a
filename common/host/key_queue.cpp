/*
 * Keeps typed bytes, pasted bytes and mouse events in one queue in order of arrival, each entry
 * marked with its origin. Readers reach the front through DropUntaken, which discards what they
 * don't take, so even a question such as PasteAhead can remove entries. The counts of typed keys
 * and mouse events must follow every push and pop, because Ready answers a keys-only reader from
 * them without searching the queue.
 */
#include "common/host/key_queue.h"

void KeyQueue::Clear() {
  entries_.clear();
  typed_ = 0;
  mice_ = 0;
  cutPaste_ = 0;
  lastPress_ = Press{};
}

void KeyQueue::PushKeys(std::string_view pcBytes) {
  for (char c : pcBytes) entries_.push_back({static_cast<uint8_t>(c), 0});
  typed_ += pcBytes.size();
}

void KeyQueue::StartPaste() {
  ++paste_;
  // 0 marks typed entries, so the number skips it when the counter wraps.
  if (paste_ == 0) paste_ = 1;
}

void KeyQueue::PushPasted(std::string_view text) {
  if (paste_ == 0) StartPaste();
  for (char c : text) entries_.push_back({static_cast<uint8_t>(c), paste_});
}

void KeyQueue::PushMouse(const MouseReport& report, std::chrono::steady_clock::time_point when) {
  if (report.col < 1 || report.row < 1 || report.col > kMouseCols || report.row > kMouseRows)
    return;
  if (report.action != MouseReport::Press) return;
  MouseEvent event;
  event.col = static_cast<uint8_t>(report.col);
  event.row = static_cast<uint8_t>(report.row);
  if (report.button == 64) {
    event.kind = MouseEvent::WheelUp;
  } else if (report.button == 65) {
    event.kind = MouseEvent::WheelDown;
  } else if (report.button == 0) {
    const bool quick = lastPress_.valid && lastPress_.col == report.col &&
                       lastPress_.row == report.row && when - lastPress_.when <= kDoubleClickTime;
    const bool counted = lastPress_.counted;
    // Stored even for a click that is then ignored, so the time limit runs from the latest press.
    // Presses on one cell at 0, 300, 600 and 900 ms give Click, DoubleClick and then nothing
    // twice.
    lastPress_ = {report.col, report.row, when, quick, true};
    if (quick && counted) return;  // a third quick click belongs to the double click
    event.kind = quick ? MouseEvent::DoubleClick : MouseEvent::Click;
  } else {
    return;
  }
  entries_.push_back({0, 0, event});
  ++mice_;
}

void KeyQueue::PopFront() {
  const Entry& front = entries_.front();
  // Mouse entries also have paste 0, so they must be recognised before typed keys.
  if (front.mouse.kind != MouseEvent::None) {
    --mice_;
  } else if (front.paste == 0) {
    --typed_;
  }
  entries_.pop_front();
}

bool KeyQueue::DropUntaken(PasteUse use, bool mouse) {
  while (!entries_.empty()) {
    Entry& front = entries_.front();
    if (front.mouse.kind != MouseEvent::None) {
      if (mouse) return true;
      PopFront();
      continue;
    }
    if (front.paste == 0) return true;
    // Once a line end has cut a paste, its remaining bytes are dropped for whichever reader comes
    // next.
    bool drop = front.paste == cutPaste_ || use == PasteUse::None;
    if (!drop && use == PasteUse::Line) {
      // For a pasted "ab\rcd", a line reader gets a and b; the line end and "cd" are then dropped,
      // and a key typed afterwards comes next.
      if (front.byte == '\r') {
        cutPaste_ = front.paste;
        drop = true;
      } else if (front.byte == '\t') {
        // Changed in the queue itself, so a later reader sees the blank too.
        front.byte = ' ';
      }
    }
    if (!drop) return true;
    // Only pasted bytes get here, and neither counter includes them.
    entries_.pop_front();
  }
  return false;
}

bool KeyQueue::PasteAhead() {
  return DropUntaken(PasteUse::Text, true) && entries_.front().paste != 0;
}

bool KeyQueue::Ready(PasteUse use, bool mouse) {
  // Keys only: a typed key anywhere behind pasted text or mouse events will
  // do; they stay until a reader takes or drops them.
  if (use == PasteUse::None) return typed_ > 0 || (mouse && mice_ > 0);
  return DropUntaken(use, mouse);
}

MouseEvent::Kind KeyQueue::FrontMouseKind(PasteUse use) {
  if (!DropUntaken(use, true)) return MouseEvent::None;
  return entries_.front().mouse.kind;
}

uint8_t KeyQueue::Take(PasteUse use, bool* pasted, MouseEvent* mouse) {
  if (pasted != nullptr) *pasted = false;
  if (mouse != nullptr) *mouse = MouseEvent{};
  if (!DropUntaken(use, mouse != nullptr)) return 0;
  // Copied because PopFront destroys the entry.
  Entry front = entries_.front();
  PopFront();
  // Reached only when mouse is given; otherwise DropUntaken has already removed such events.
  if (front.mouse.kind != MouseEvent::None) {
    *mouse = front.mouse;
    return 0;
  }
  if (pasted != nullptr) *pasted = front.paste != 0;
  return front.byte;
}
